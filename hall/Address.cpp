/*
 * Reads a request target into a decoded path and a map of query parameters. ReadTarget splits at
 * the first '?', decodes the path with Decode (a '+' stays '+'), then splits the query on '&' and
 * each pair at its first '=', decoding both sides with '+' as a space. Decode turns each "%XY"
 * into one byte and hands the result to IsUtf8, which walks it with ICU's U8_NEXT. Any failure
 * makes ReadTarget return false, with *read possibly half filled.
 */
#include "hall/Address.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoded text, '+' a space where `plusIsSpace`; false when a '%'
// has no two hexadecimal digits after it or the result is not UTF-8.
bool Decode(std::string_view text, bool plusIsSpace, std::string* decoded)
{
    decoded->clear();
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%') {
            // A '%' needs two characters after it: in "ab%4" the '%' is at 2 and 2 + 2 >= 4, so
            // the target is refused.
            if (at + 2 >= text.size())
                return false;
            // For "%2F", high is 2 and low is 15, so the byte 0x2F ('/') is appended.
            const int high = HexDigit(text[at + 1]), low = HexDigit(text[at + 2]);
            if (high < 0 || low < 0)
                return false;
            *decoded += static_cast<char>(high << 4 | low);
            // Skips the two digits; the loop's ++at then moves past them.
            at += 2;
        } else {
            *decoded += plusIsSpace && c == '+' ? ' ' : c;
        }
    }
    // The check runs on the decoded bytes, so an encoded byte that is not UTF-8, such as "%FF", is
    // refused here.
    return IsUtf8(*decoded);
}

} // namespace

bool IsUtf8(std::string_view text)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    // U8_NEXT takes an int32_t length, so text longer than that type can hold is refused rather
    // than cut short.
    if (text.size() != static_cast<size_t>(length))
        return false;
    for (int32_t at = 0; at < length;) {
        UChar32 point;
        // U8_NEXT moves `at` past one code point and sets `point` negative for an ill-formed
        // sequence.
        U8_NEXT(bytes, at, length, point);
        if (point < 0)
            return false;
    }
    return true;
}

bool ReadTarget(std::string_view target, Target* read)
{
    if (target.empty() || target[0] != '/')
        return false;
    // Only the first '?' splits; any later '?' is part of the query.
    const size_t mark = target.find('?');
    // With no '?', substr(0, npos) takes the whole target as the path.
    if (!Decode(target.substr(0, mark), false, &read->path))
        return false;
    read->query.clear();
    if (mark == std::string_view::npos)
        return true;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // A trailing '&' leaves an empty query and ends the loop; "a=1&&b=2" gives an empty pair,
        // which is skipped.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c"; a pair with no '='
        // gets an empty value.
        const size_t equals = pair.find('=');
        std::string name, value;
        if (!Decode(pair.substr(0, equals), true, &name) ||
            (equals != std::string_view::npos && !Decode(pair.substr(equals + 1), true, &value)))
            return false;
        // emplace leaves an existing key untouched, which is how a repeated name keeps its first
        // value.
        read->query.emplace(std::move(name), std::move(value));
    }
    return true;
}
