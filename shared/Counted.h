#ifndef ROCKJAW_SHARED_COUNTED_H
#define ROCKJAW_SHARED_COUNTED_H

#include <string>

// A count and its noun, as the programs' lines say them: "1 frame",
// "2 frames", "0 games".
inline std::string Counted(unsigned long long count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

#endif
