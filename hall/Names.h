#ifndef ROCKJAW_HALL_NAMES_H
#define ROCKJAW_HALL_NAMES_H

#include <string>

// A player's name in the hall: UTF-8, white space trimmed at both ends, 1 to
// kLongestName characters; no control character, no character that turns
// the direction of the text around it, nothing invisible (but the joiners
// and selectors inside an emoji), nothing unassigned or private.
const int kLongestName = 32;

struct Name {
    std::string shown; // as written, trimmed
    std::string key;   // as people read it (NameKey)
};

// Returns "" and fills *name, or says what is wrong.
std::string CheckName(const std::string& given, Name* name);

// The name as people read it, which names are told apart by: NFKC,
// case-folded, and its skeleton under Unicode's confusables (ICU's spoof
// checker), so that "Alice", "alice" and "Аlice" (a Cyrillic А) are one.
std::string NameKey(const std::string& name);

#endif
