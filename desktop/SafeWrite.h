#ifndef ROCKJAW_DESKTOP_SAFEWRITE_H
#define ROCKJAW_DESKTOP_SAFEWRITE_H

#include <cstddef>
#include <string>

// The folder part of a path with its trailing slash, or "." for a bare name.
std::string FolderOf(const std::string& path);

// Replaces the file's content with the bytes so that a crash at any moment
// leaves either the old content or the new: a temporary file beside it named
// PATH.XXXXXX, flushed to disk, renamed over the file, the folder flushed. An
// existing file keeps its mode (and owner, where allowed); a new one gets the
// mode the umask gives. Returns 1 on success; on failure the old file is
// untouched, no temporary is left and errno says why.
int WriteFileSafely(const char* path, const char* bytes, size_t length);

// The six letters after the dot of such a temporary's name.
const int kTemporarySuffix = 6;

#endif
