// Prints the C library's rand for a table of seeds, first unseeded: built for
// the desktop it prints glibc's numbers, built for the browser (run by node)
// the browser build's own. The test holds the two to be the same.

#include <cstdio>
#include <cstdlib>

static void PrintNumbers(const char* label, unsigned seed)
{
    // Past the 34 words of state, so every word has been fed back.
    const int kNumbers = 100;
    std::printf("%s %u:", label, seed);
    for (int i = 0; i < kNumbers; ++i)
        std::printf(" %d", std::rand());
    std::printf("\n");
}

int main()
{
    PrintNumbers("unseeded", 1);
    const unsigned kSeeds[] = {0u,          1u,          2u,          42u,         16807u,
                               127773u,     2147483646u, 2147483647u, 2147483648u, 3000000000u,
                               4294967295u, 1734067200u, 86400000u,   123456789u};
    for (unsigned seed : kSeeds) {
        std::srand(seed);
        PrintNumbers("seed", seed);
    }
    return 0;
}
