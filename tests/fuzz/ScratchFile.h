#ifndef ROCKJAW_TESTS_FUZZ_SCRATCHFILE_H
#define ROCKJAW_TESTS_FUZZ_SCRATCHFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the fuzzer's bytes to a file of this process's own, in memory and
// named after `name` (one for each name, rewritten on every call), so that a
// reader sees them as the game would; returns its path under /proc/self/fd.
// Nothing is left on disk. Aborts when the file cannot be written: every run
// after that would test nothing.
std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size);

#endif
