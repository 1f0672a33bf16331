#ifndef ROCKJAW_DESKTOP_LINKS_H
#define ROCKJAW_DESKTOP_LINKS_H

#include <string>

// The path a file's own symbolic links lead to, so that a write replaces the
// file they name and the links stay (as dotfile managers make them). A path
// that is no link, or a link to nothing yet, is the answer as it stands; ""
// with errno set when the links loop (ELOOP) or one cannot be read.
std::string FollowLinks(const std::string& path);

#endif
