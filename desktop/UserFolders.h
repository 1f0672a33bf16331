#ifndef ROCKJAW_DESKTOP_USERFOLDERS_H
#define ROCKJAW_DESKTOP_USERFOLDERS_H

#include <string>

// A per-user base folder as the XDG convention names it: the variable's value
// (XDG_DATA_HOME, XDG_CONFIG_HOME) when it is an absolute path, else
// `underHome` (".local/share", ".config") in HOME, else in the home folder of
// the user's account; "" when none of the three is an absolute path. Any of
// the strings may be null.
std::string UserFolder(const char* xdgValue, const char* underHome, const char* home,
                       const char* accountHome);

// The home folder of the user's account, or null.
const char* AccountHome();

#endif
