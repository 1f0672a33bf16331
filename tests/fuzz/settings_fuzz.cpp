// libFuzzer target: the settings reader and the in-place save on any bytes a
// file might hold. The reader never fails on them and says what is wrong in
// one line; what a new file holds reads back unchanged; and a value saved into
// any text reads back as saved, with every other setting as the text had it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SettingsRead read = ParseSettings(text);
    if (read.problem.find('\n') != std::string::npos)
        std::abort();
    const std::string written = FormatSettings(read.settings);
    const SettingsRead again = ParseSettings(written);
    if (FormatSettings(again.settings) != written || !again.problem.empty())
        std::abort();
    Settings expected = read.settings;
    expected.muted = !read.settings.muted;
    const std::string saved = WithSetting(text, "sound", SoundValue(expected.muted));
    if (FormatSettings(ParseSettings(saved).settings) != FormatSettings(expected))
        std::abort();
    return 0;
}
