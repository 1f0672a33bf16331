// libFuzzer target: the settings reader on any bytes a file might hold. It
// never fails on them, says what is wrong in one line, gives the defaults for
// a damaged text, and what it read is written back and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const Settings read = ParseSettings(text, &problem);
    if (problem.find('\n') != std::string::npos)
        std::abort();
    const std::string written = FormatSettings(read);
    if (problem.find("playing with the defaults") != std::string::npos &&
        written != FormatSettings(Settings()))
        std::abort();
    std::string again;
    if (FormatSettings(ParseSettings(written, &again)) != written || !again.empty())
        std::abort();
    return 0;
}
