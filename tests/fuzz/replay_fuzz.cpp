// libFuzzer target: the replay reader, from a file as the game reads it,
// against a plain model of the format, on any bytes a file might hold. What it
// accepts must write back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScratchFile.h"
#include "shared/Replay.h"

namespace {

uint32_t Little(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The magic, version 1, a frame count that fills the file, the CRC.
bool ModelValid(const uint8_t* data, size_t size)
{
    return size >= kReplayHeaderSize + kReplayCrcSize &&
           std::memcmp(data, kReplayMagic, kReplayMagicSize) == 0 && data[8] == 1 &&
           Little(data + 17) == size - kReplayHeaderSize - kReplayCrcSize &&
           Little(data + size - 4) == Crc32(data, size - 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteScratchFile("replay-fuzz", data, size);

    Replay replay;
    const std::string fault = ReadReplayFile(path.c_str(), &replay);
    if (fault.empty() != ModelValid(data, size))
        std::abort();
    if (fault.empty() &&
        EncodeReplay(replay) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    return 0;
}
