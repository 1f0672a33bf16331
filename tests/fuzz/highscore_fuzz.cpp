// libFuzzer target: the high-score reader against a plain model of the file
// format, on any bytes a file might hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/HighScore.h"

namespace {

// White space, an optional sign, decimal digits, in the 32-bit range.
bool ModelRead(const uint8_t* data, size_t size, int* value)
{
    size_t i = 0;
    while (i < size && (data[i] == ' ' || (data[i] >= '\t' && data[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < size && (data[i] == '+' || data[i] == '-'))
        negative = data[i++] == '-';
    if (i == size || data[i] < '0' || data[i] > '9')
        return false;
    long long magnitude = 0;
    for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (data[i] - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    const long long number = negative ? -magnitude : magnitude;
    if (number > 2147483647LL)
        return false;
    *value = static_cast<int>(number);
    return true;
}

// In the temporary folder the user chose, or /tmp.
std::string ScratchFile()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || folder[0] != '/')
        folder = "/tmp";
    return std::string(folder) + "/rockjaw-fuzz-" + std::to_string(getpid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = ScratchFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        std::abort();
    }

    int expected = 0;
    int actual = 0;
    const bool modelRead = ModelRead(data, size, &expected);
    const bool gameRead = ReadHighScore(path.c_str(), &actual) == 1;
    if (modelRead != gameRead || (modelRead && expected != actual))
        std::abort();
    return 0;
}
