// Without a display to show the window on, SDL falls back to a driver that
// shows nothing; the real program must then say so and end, unless the user
// asked for that driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

struct DisplayCase {
    const char* name;
    std::vector<std::string> environment; // "NAME" alone unsets NAME
    const char* says;                     // empty: the game runs
};

class NoDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(NoDisplayTest, AWindowNobodyCanSeeEndsTheGameUnlessAskedFor)
{
    GameFolder folder;
    const DisplayCase& c = GetParam();
    std::vector<std::string> environment = {"WAYLAND_DISPLAY",
                                            // Wayland's library complains without one.
                                            "XDG_RUNTIME_DIR=" + folder.path};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    if (c.says[0] == '\0') {
        ProcessResult run;
        EXPECT_TRUE(ReachesFirstFrame({ROCKJAW_BINARY}, folder.path, 20, &run, environment))
            << "status " << run.status << ": " << run.errors;
        return;
    }
    const ProcessResult run = RunProgram({ROCKJAW_BINARY}, folder.path, 20, environment);
    ASSERT_TRUE(run.exited) << "an invisible game went on running";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              std::string("rockjaw: no display to open a window on (") + c.says + ")\n");
}

const DisplayCase kDisplayCases[] = {
    {"DisplayNotSet", {"SDL_VIDEODRIVER", "DISPLAY"}, "DISPLAY is not set"},
    {"DisplayEmpty", {"SDL_VIDEODRIVER", "DISPLAY="}, "DISPLAY is not set"},
    {"NoServerThere", {"SDL_VIDEODRIVER", "DISPLAY=:4321"}, "cannot reach \":4321\""},
    {"Garbage", {"SDL_VIDEODRIVER", "DISPLAY=no such display"}, "cannot reach \"no such display\""},
    {"DummyAskedFor", {"SDL_VIDEODRIVER=dummy", "DISPLAY"}, ""},
    {"OffscreenAskedFor", {"SDL_VIDEODRIVER=offscreen", "DISPLAY"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Display, NoDisplayTest, ::testing::ValuesIn(kDisplayCases),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) {
                             return info.param.name;
                         });

} // namespace
