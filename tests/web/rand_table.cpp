// Prints the rules' generator's numbers for a table of seeds, first
// unseeded; with --c-library, the C library's rand instead. Built for the
// browser (run by node) it prints the browser build's rules' numbers, built
// for the desktop with --c-library glibc's: the test holds the two to be the
// same.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/Random.h"

static bool cLibrary = false;

static void PrintNumbers(const char* label, unsigned seed)
{
    // Past the 34 words of state, so every word has been fed back.
    const int kNumbers = 100;
    std::printf("%s %u:", label, seed);
    for (int i = 0; i < kNumbers; ++i)
        std::printf(" %d", cLibrary ? std::rand() : DrawRandom());
    std::printf("\n");
}

int main(int argc, char** argv)
{
    cLibrary = argc == 2 && std::strcmp(argv[1], "--c-library") == 0;
    PrintNumbers("unseeded", 1);
    const unsigned kSeeds[] = {0u,          1u,          2u,          42u,         16807u,
                               127773u,     2147483646u, 2147483647u, 2147483648u, 3000000000u,
                               4294967295u, 1734067200u, 86400000u,   123456789u};
    for (unsigned seed : kSeeds) {
        if (cLibrary)
            std::srand(seed);
        else
            SeedRandom(seed);
        PrintNumbers("seed", seed);
    }
    return 0;
}
