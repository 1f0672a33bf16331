#ifndef ROCKJAW_SHARED_SAFEFILE_H
#define ROCKJAW_SHARED_SAFEFILE_H

#include <cstddef>
#include <string>

// A temporary file is named after its file: "NAME." and this many letters.
const int kTemporarySuffix = 6;

// The folder of a path, with its slash; "." for a bare name.
std::string FolderOf(const std::string& path);

// Makes the folders a file is to be written in, if missing, with the user's
// umask. Failures show when the file itself is written.
void MakeFolderOf(const std::string& path);

// A save that fails is said on standard error once, however often it is
// tried again: "rockjaw: cannot WHAT "PATH": REASON".
struct SaidOnce {
    int said = 0;
    void Say(const char* what, const std::string& path, const char* reason);
};

// Makes the temporary file a write of the path starts with, beside it: named
// as mkstemp would name it, but with the mode the umask leaves of 0666, as the
// file itself would be. Returns it open for writing, or -1 with errno.
int CreateTemporary(const char* path, std::string* temporary);

// Replaces the file's content so that a crash at any moment leaves either the
// old content or the new: a temporary file in the same folder, flushed to
// disk, renamed over the file. An existing file keeps its mode (and, where we
// may give it, its owner); a new one gets the mode the umask gives. Returns 1
// on success with errno kept from the failing call otherwise; on failure the
// old file is untouched.
int WriteFileSafely(const char* path, const char* bytes, size_t length);

#endif
