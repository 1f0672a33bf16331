#ifndef ROCKJAW_HALL_ADDRESS_H
#define ROCKJAW_HALL_ADDRESS_H

#include <map>
#include <string>
#include <string_view>

// A request's target as the hall reads it: the path and the query's
// parameters, percent-decoded ('+' in a query is a space, as forms write it).
// A parameter named twice keeps its first value.
struct Target {
    std::string path;
    std::map<std::string, std::string> query;
};

// Reads "PATH[?QUERY]". False when the target is not one: it does not start
// with '/', a '%' is not followed by two hexadecimal digits, or the decoded
// path or any decoded name or value is not UTF-8.
bool ReadTarget(std::string_view target, Target* read);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

#endif
