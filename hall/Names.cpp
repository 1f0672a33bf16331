#include "hall/Names.h"

#include <cstdint>

// The length in bytes of the UTF-8 character starting at `at` and its code
// point, or 0 when the bytes there are not one (overlong forms and UTF-16's
// surrogates included).
static size_t Utf8Character(const std::string& text, size_t at, uint32_t* point)
{
    const unsigned char lead = text[at];
    size_t length;
    uint32_t least;
    if (lead < 0x80) {
        *point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, least = 0x80, *point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, least = 0x800, *point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, least = 0x10000, *point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = text[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        *point = *point << 6 | (next & 0x3F);
    }
    const bool surrogate = *point >= 0xD800 && *point < 0xE000;
    if (*point < least || *point > 0x10FFFF || surrogate)
        return 0;
    return length;
}

// C0, DEL and C1: nothing a name shows, and what could break a line or a log.
static bool IsControl(uint32_t point)
{
    return point < 0x20 || (point >= 0x7F && point < 0xA0);
}

std::string CheckName(const std::string& given, std::string* name)
{
    const size_t first = given.find_first_not_of(' ');
    if (first == std::string::npos)
        return "a name is needed (1 to " + std::to_string(kLongestName) + " characters)";
    const std::string trimmed = given.substr(first, given.find_last_not_of(' ') + 1 - first);
    int characters = 0;
    for (size_t at = 0; at < trimmed.size();) {
        uint32_t point = 0;
        const size_t length = Utf8Character(trimmed, at, &point);
        if (length == 0)
            return "the name is not UTF-8";
        if (IsControl(point))
            return "the name holds a control character";
        at += length;
        ++characters;
    }
    if (characters > kLongestName)
        return "the name is longer than " + std::to_string(kLongestName) + " characters";
    *name = trimmed;
    return "";
}
