/*
 * Checks and keys players' names with ICU. CheckName refuses text that is not UTF-8, trims Unicode
 * white space at both ends and limits the length in code points. It then hands each character to
 * FaultOf together with its neighbours, and the first fault found is returned. Only a name that
 * passes fills *name, with the trimmed text and its key from NameKey. That key is folded (NFKC
 * with case folding), reduced to the spoof checker's skeleton and folded again, so names that look
 * alike share one key.
 */
#include "hall/Names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <memory>

#include "hall/Address.h"

namespace {

bool Emoji(UChar32 point)
{
    return u_hasBinaryProperty(point, UCHAR_EMOJI) ||
           u_hasBinaryProperty(point, UCHAR_EXTENDED_PICTOGRAPHIC);
}

// An invisible character that belongs where it is: a joiner between two
// emoji, or a variation selector after one.
bool PartOfEmoji(UChar32 point, UChar32 before, UChar32 after)
{
    // U+200D is the zero-width joiner, and U+FE00 to U+FE0F are the variation selectors.
    const bool joiner = point == 0x200D;
    const bool selector = point >= 0xFE00 && point <= 0xFE0F;
    return (joiner && Emoji(before) && Emoji(after)) || (selector && Emoji(before));
}

// What is wrong with one character of a name, in its place, or "".
std::string FaultOf(UChar32 point, UChar32 before, UChar32 after)
{
    // Order decides the message. Bidi controls such as U+202E are format characters rather than
    // controls, so they pass this test and reach the next one. U+200D is default-ignorable, so it
    // is refused unless it joins two emoji.
    const int8_t category = u_charType(point);
    if (category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR ||
        category == U_PARAGRAPH_SEPARATOR)
        return "the name holds a control character";
    if (u_hasBinaryProperty(point, UCHAR_BIDI_CONTROL))
        return "the name holds a character that turns the direction of the text";
    if (u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
        !PartOfEmoji(point, before, after))
        return "the name holds an invisible character";
    if (category == U_UNASSIGNED || category == U_PRIVATE_USE_CHAR || category == U_SURROGATE)
        return "the name holds a character with no agreed look";
    return "";
}

const icu::Normalizer2& Folding()
{
    // ICU owns the instance and shares it; it is never deleted here.
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFKCCasefoldInstance(status);
}

icu::UnicodeString Folded(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    return Folding().normalize(text, status);
}

// One spoof checker for the process: its skeletons are read-only.
const USpoofChecker* Confusables()
{
    // A function-local static is built once, even when several threads arrive together, and closed
    // with uspoof_close at exit.
    static const std::unique_ptr<USpoofChecker, void (*)(USpoofChecker*)> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<USpoofChecker, void (*)(USpoofChecker*)>(uspoof_open(&status),
                                                                        uspoof_close);
    }();
    return checker.get();
}

} // namespace

std::string NameKey(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString skeleton;
    // A skeleton comes out in NFD form, so it is folded again below to compare in one form. If the
    // checker fails, the key falls back to the folded name alone.
    uspoof_getSkeletonUnicodeString(Confusables(), 0, Folded(icu::UnicodeString::fromUTF8(name)),
                                    skeleton, &status);
    std::string key;
    Folded(U_SUCCESS(status) ? skeleton : icu::UnicodeString::fromUTF8(name)).toUTF8String(key);
    return key;
}

std::string CheckName(const std::string& given, Name* name)
{
    static const std::string kNeeded =
        "a name is needed (1 to " + std::to_string(kLongestName) + " characters)";
    if (!IsUtf8(given))
        return "the name is not UTF-8";
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(given);
    // Indices count UTF-16 units, and moveIndex32 steps a whole code point, so surrogate pairs
    // never split.
    int32_t first = 0, end = whole.length();
    while (first < end && u_isUWhiteSpace(whole.char32At(first)))
        first = whole.moveIndex32(first, 1);
    while (end > first && u_isUWhiteSpace(whole.char32At(whole.moveIndex32(end, -1))))
        end = whole.moveIndex32(end, -1);
    const icu::UnicodeString text(whole, first, end - first);
    if (text.isEmpty())
        return kNeeded;
    // The count is of code points, not of what is seen: three people joined by two U+200D form one
    // emoji that counts as 5.
    if (text.countChar32() > kLongestName)
        return "the name is longer than " + std::to_string(kLongestName) + " characters";
    // 0 stands for no neighbour at either end, and it is never an emoji, so a name cannot start or
    // end with a joiner.
    UChar32 before = 0;
    for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        const UChar32 point = text.char32At(at);
        const int32_t next = text.moveIndex32(at, 1);
        const std::string fault =
            FaultOf(point, before, next < text.length() ? text.char32At(next) : 0);
        if (!fault.empty())
            return fault;
        before = point;
    }
    // *name is touched only here, after every check passed, so a refused name leaves it as it was.
    name->shown.clear();
    text.toUTF8String(name->shown);
    name->key = NameKey(name->shown);
    return "";
}
