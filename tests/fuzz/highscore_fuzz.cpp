// libFuzzer target: the high-score reader against a plain model of the file
// format, on any bytes a file might hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteScratchFile("fuzz", data, size);

    int expected = 0;
    int actual = 0;
    const bool modelRead = ModelRead(data, size, &expected);
    const bool gameRead = ReadHighScore(path.c_str(), &actual) == 1;
    if (modelRead != gameRead || (modelRead && expected != actual))
        std::abort();
    return 0;
}
