#ifndef ROCKJAW_HALL_NAMES_H
#define ROCKJAW_HALL_NAMES_H

#include <string>

// A player's name in the hall: UTF-8, spaces trimmed at both ends, 1 to
// kLongestName characters, none of them a control character.
const int kLongestName = 32;

// Returns "" and sets *name to the trimmed name, or says what is wrong.
std::string CheckName(const std::string& given, std::string* name);

#endif
