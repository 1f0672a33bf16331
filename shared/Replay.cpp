#include "shared/Replay.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/Files.h"

namespace {

const uint32_t kCrcPolynomial = 0xEDB88320; // zlib's, bits reversed

std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < table.size(); ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void PutUint32(std::string* bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t GetUint32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

const uint8_t* Bytes(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// A replay larger than this is not one: a day of play is 5 million frames.
const long long kLargestReplay = 1 << 30;

} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc)
{
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string EncodeReplay(const Replay& replay)
{
    std::string bytes(kReplayMagic, kReplayMagicSize);
    bytes.push_back(static_cast<char>(kReplayVersion));
    PutUint32(&bytes, replay.seed);
    PutUint32(&bytes, static_cast<uint32_t>(replay.highScore));
    PutUint32(&bytes, static_cast<uint32_t>(replay.keys.size()));
    bytes.append(replay.keys.begin(), replay.keys.end());
    PutUint32(&bytes, Crc32(Bytes(bytes), bytes.size()));
    return bytes;
}

std::string DecodeReplay(const std::string& bytes, Replay* replay)
{
    if (bytes.empty())
        return "the file is empty";
    const size_t magicSeen = std::min(bytes.size(), static_cast<size_t>(kReplayMagicSize));
    if (bytes.compare(0, magicSeen, kReplayMagic, magicSeen) != 0)
        return "not a Rockjaw replay (it does not start with \"RJREPLAY\")";
    if (bytes.size() < kReplayHeaderSize + kReplayCrcSize)
        return "the file is truncated (" + std::to_string(bytes.size()) +
               " bytes, shorter than a replay's header and check)";
    const uint8_t version = static_cast<uint8_t>(bytes[kReplayMagicSize]);
    if (version != kReplayVersion)
        return "replay format version " + std::to_string(version) + " is not known (only " +
               std::to_string(kReplayVersion) + ")";
    const uint32_t frames = GetUint32(bytes, 17);
    const size_t held = bytes.size() - kReplayHeaderSize - kReplayCrcSize;
    if (frames > held)
        return "the file is truncated: it names " + std::to_string(frames) + " frames but holds " +
               std::to_string(held);
    if (frames < held)
        return "it names " + std::to_string(frames) + " frames but holds " + std::to_string(held) +
               " bytes of them";
    const size_t checked = bytes.size() - kReplayCrcSize;
    if (Crc32(Bytes(bytes), checked) != GetUint32(bytes, checked))
        return "the CRC does not match: the file is damaged";
    replay->seed = GetUint32(bytes, 9);
    replay->highScore = static_cast<int32_t>(GetUint32(bytes, 13));
    replay->keys.assign(bytes.begin() + kReplayHeaderSize, bytes.begin() + checked);
    return "";
}

std::string ReadReplayFile(const char* path, Replay* replay)
{
    std::string bytes;
    const std::string fault = ReadRegularFile(path, kLargestReplay, &bytes);
    return fault.empty() ? DecodeReplay(bytes, replay) : fault;
}
