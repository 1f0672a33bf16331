#ifndef ROCKJAW_PLATFORM_REPLAY_H
#define ROCKJAW_PLATFORM_REPLAY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A recorded session: what start-up read and the game keys of every frame.
// The file, all numbers little-endian:
//   0-7        "RJREPLAY"
//   8          the format version, 1
//   9-12       the seed given to srand at start-up (unsigned 32-bit)
//   13-16      the high score read at start-up (signed 32-bit)
//   17-20      N, the number of frames (unsigned 32-bit)
//   21..20+N   one byte a frame, the keys HandleKeys saw (bit order as in GameKeys.h)
//   last 4     CRC-32 (zlib's) of every byte before it
// Plain C++ and POSIX file reading only, so that every build of the game can
// share it.
struct Replay {
    uint32_t seed = 0;
    int32_t highScore = 0;
    std::vector<uint8_t> keys; // one byte a frame
};

const char kReplayMagic[] = "RJREPLAY";
const int kReplayMagicSize = 8;
const uint8_t kReplayVersion = 1;
const size_t kReplayHeaderSize = 21;
const size_t kReplayCrcSize = 4;

// CRC-32 with the polynomial of zlib, PNG and gzip, continued from `crc`.
uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0);

// The file's bytes for the replay.
std::string EncodeReplay(const Replay& replay);

// Reads a replay from the file's bytes. Returns "" and fills *replay, or
// says what is wrong with them.
std::string DecodeReplay(const std::string& bytes, Replay* replay);

// Reads and checks a replay file. Returns "" and fills *replay, or says what
// is wrong (the file missing, unreadable, not a regular file, or its content
// damaged) without waiting on a FIFO or a device.
std::string ReadReplayFile(const char* path, Replay* replay);

#endif
