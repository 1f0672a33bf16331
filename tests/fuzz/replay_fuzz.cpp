// libFuzzer target: the replay reader, from a file as the game reads it,
// against a plain model of the format, on any bytes a file might hold. What it
// accepts in the current format must write back to the same bytes.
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

// Format 1 has no rules version, and so a header four bytes shorter.
size_t HeaderSize(uint8_t format)
{
    return format == 1 ? kReplayHeaderSize - 4 : kReplayHeaderSize;
}

// The magic, format 1 or 2 (of these rules), a frame count within the
// longest that fills the file, the CRC.
bool ModelValid(const uint8_t* data, size_t size)
{
    if (size <= kReplayMagicSize || std::memcmp(data, kReplayMagic, kReplayMagicSize) != 0)
        return false;
    const uint8_t format = data[kReplayMagicSize];
    const size_t header = HeaderSize(format);
    if ((format != 1 && format != 2) || size < header + kReplayCrcSize)
        return false;
    const uint32_t frames = Little(data + header - 4);
    return frames <= kLongestReplay && frames == size - header - kReplayCrcSize &&
           Little(data + size - 4) == Crc32(data, size - 4) &&
           (format == 1 || Little(data + 9) == kRulesVersion);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteScratchFile("replay-fuzz", data, size);

    Replay replay;
    const std::string fault = ReadReplayFile(path.c_str(), &replay);
    if (fault.empty() != ModelValid(data, size))
        std::abort();
    if (fault.empty() && data[kReplayMagicSize] == kReplayVersion &&
        EncodeReplay(replay) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    return 0;
}
