/*
 * Encodes and decodes replay files. DecodeReplay checks the header, then the frame count against
 * the bytes held, then the CRC, then the rules version. It fills the replay only when every check
 * passes. ReadReplayFile reads at most one byte past the largest file before handing the bytes on.
 */
#include "shared/Replay.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/Files.h"
#include "shared/Counted.h"

namespace {

const uint32_t kCrcPolynomial = 0xEDB88320; // zlib's, bits reversed

// Builds the byte-wise table for the bit-reversed polynomial: entry n is n shifted right eight
// times, with the polynomial xored in whenever a 1 bit falls out.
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

// Reads four bytes from `at`, lowest first. Every caller here has already checked that they lie
// within the string.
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

// Format 1 lacks the rules version, and so its header four bytes.
const size_t kFormat1HeaderSize = kReplayHeaderSize - 4;

// What a replay's header says, judged before its frames.
struct Header {
    size_t size = 0; // the header's bytes
    uint32_t rulesVersion = 0;
    uint32_t frames = 0;
};

std::string ReadHeader(const std::string& bytes, Header* header)
{
    if (bytes.empty())
        return "the file is empty";
    // A file shorter than the magic is compared only as far as it goes. For example, the 3 bytes
    // "RJR" pass here, get version 0 and header size 25, and are called truncated below, since 3 <
    // 29.
    const size_t magicSeen = std::min(bytes.size(), static_cast<size_t>(kReplayMagicSize));
    if (bytes.compare(0, magicSeen, kReplayMagic, magicSeen) != 0)
        return "not a Rockjaw replay (it does not start with \"RJREPLAY\")";
    const uint8_t version = bytes.size() > kReplayMagicSize ? bytes[kReplayMagicSize] : 0;
    if (bytes.size() > kReplayMagicSize && version != 1 && version != kReplayVersion)
        return "replay format version " + std::to_string(version) + " is not known (only 1 and " +
               std::to_string(kReplayVersion) + ")";
    header->size = version == 1 ? kFormat1HeaderSize : kReplayHeaderSize;
    if (bytes.size() < header->size + kReplayCrcSize)
        return "the file is truncated (" + Counted(bytes.size(), "byte") +
               ", shorter than a replay's header and check)";
    header->rulesVersion = version == 1 ? 1 : GetUint32(bytes, 9);
    // The frame count is the header's last four bytes in either format: at 17 in format 1, at 21
    // in format 2.
    header->frames = GetUint32(bytes, header->size - 4);
    if (header->frames > kLongestReplay)
        return "it names " + Counted(header->frames, "frame") + ", more than the longest replay (" +
               std::to_string(kLongestReplay) + ", an hour)";
    return "";
}

} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc)
{
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    // The register is inverted on entry and on exit, so passing an earlier result as crc continues
    // it over more bytes.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string EncodeReplay(const Replay& replay)
{
    std::string bytes(kReplayMagic, kReplayMagicSize);
    bytes.push_back(static_cast<char>(kReplayVersion));
    PutUint32(&bytes, replay.rulesVersion);
    PutUint32(&bytes, replay.seed);
    PutUint32(&bytes, static_cast<uint32_t>(replay.highScore));
    PutUint32(&bytes, static_cast<uint32_t>(replay.keys.size()));
    bytes.append(replay.keys.begin(), replay.keys.end());
    // The CRC covers every byte from the magic to the last frame's keys.
    PutUint32(&bytes, Crc32(Bytes(bytes), bytes.size()));
    return bytes;
}

std::string DecodeReplay(const std::string& bytes, Replay* replay)
{
    Header header;
    const std::string fault = ReadHeader(bytes, &header);
    if (!fault.empty())
        return fault;
    // ReadHeader has ensured the size covers the header and the CRC, so this subtraction cannot
    // underflow.
    const size_t held = bytes.size() - header.size - kReplayCrcSize;
    if (header.frames > held)
        return "the file is truncated: it names " + Counted(header.frames, "frame") +
               " but holds " + std::to_string(held);
    if (header.frames < held)
        return "it names " + Counted(header.frames, "frame") + " but holds " +
               Counted(held, "byte") + " of them";
    const size_t checked = bytes.size() - kReplayCrcSize;
    // The CRC is checked before the rules version, so a damaged file is reported as damaged rather
    // than as played by other rules.
    if (Crc32(Bytes(bytes), checked) != GetUint32(bytes, checked))
        return "the CRC does not match: the file is damaged";
    if (header.rulesVersion != kRulesVersion)
        return "it was played by the rules of version " + std::to_string(header.rulesVersion) +
               ", and this game plays by version " + std::to_string(kRulesVersion);
    replay->rulesVersion = header.rulesVersion;
    // The seed and high score are the eight bytes before the frame count, so these offsets fit
    // both formats: 9 and 13 in format 1, 13 and 17 in format 2.
    replay->seed = GetUint32(bytes, header.size - 12);
    replay->highScore = static_cast<int32_t>(GetUint32(bytes, header.size - 8));
    replay->keys.assign(bytes.begin() + header.size, bytes.begin() + checked);
    return "";
}

std::string ReadReplayFile(const char* path, Replay* replay)
{
    std::string bytes;
    // Asking for one byte past the largest replay lets an oversized file be recognised without
    // reading it whole.
    const std::string fault = ReadRegularFileStart(path, kLargestReplayFile + 1, &bytes);
    if (!fault.empty())
        return fault;
    if (bytes.size() <= kLargestReplayFile)
        return DecodeReplay(bytes, replay);
    Header header;
    // An oversized file's header is still judged, so a wrong magic or frame count is reported in
    // preference to the size.
    const std::string headerFault = ReadHeader(bytes, &header);
    return headerFault.empty() ? "the file is larger than the longest replay (" +
                                     std::to_string(kLargestReplayFile) + " bytes)"
                               : headerFault;
}
