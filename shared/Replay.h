#ifndef ROCKJAW_SHARED_REPLAY_H
#define ROCKJAW_SHARED_REPLAY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/RulesVersion.h"

// A recorded session: the rules it was played by, what start-up read and the
// game keys of every frame. The file, all numbers little-endian:
//   0-7        "RJREPLAY"
//   8          the format version, 2
//   9-12       the rules version (unsigned 32-bit)
//   13-16      the seed of the rules' generator at start-up (unsigned 32-bit)
//   17-20      the high score read at start-up (signed 32-bit)
//   21-24      N, the number of frames (unsigned 32-bit), at most kLongestReplay
//   25..24+N   one byte a frame, the keys HandleKeys saw (bit order as in GameKeys.h)
//   last 4     CRC-32 (zlib's) of every byte before it
// Format 1 has no rules version (bytes 9-20 of format 2 at 9-20) and was
// made by rules version 1. Plain C++ and POSIX file reading only, so that
// every program of the game can share it.
struct Replay {
    uint32_t rulesVersion = kRulesVersion;
    uint32_t seed = 0;
    int32_t highScore = 0;
    std::vector<uint8_t> keys; // one byte a frame
};

const char kReplayMagic[] = "RJREPLAY";
const int kReplayMagicSize = 8;
const uint8_t kReplayVersion = 2;
const size_t kReplayHeaderSize = 25;
const size_t kReplayCrcSize = 4;

// An hour of frames at 60 a second: a longer replay is refused by its header,
// before its frames are read. The hall of fame holds runs to the same bound.
const uint32_t kLongestReplay = 216000;
// The most bytes a replay's file can hold: the longest, with its header and
// check.
const size_t kLargestReplayFile = kReplayHeaderSize + kLongestReplay + kReplayCrcSize;

// CRC-32 with the polynomial of zlib, PNG and gzip, continued from `crc`.
uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0);

// The file's bytes for the replay, in the current format.
std::string EncodeReplay(const Replay& replay);

// Reads a replay from the file's bytes. Returns "" and fills *replay, or
// says what is wrong with them: damage, a length past kLongestReplay, or
// rules other than these (naming both versions).
std::string DecodeReplay(const std::string& bytes, Replay* replay);

// Reads and checks a replay file. Returns "" and fills *replay, or says what
// is wrong (the file missing, unreadable, not a regular file, or its content
// as DecodeReplay finds it) without waiting on a FIFO or a device, and
// without reading more than the longest replay's bytes.
std::string ReadReplayFile(const char* path, Replay* replay);

#endif
