// A replay watched as one studies it, through the real frame: held, stepped,
// paced, moved back and forth, taken over; the desktop's keys for it; and the
// race against a run, its ghost drawn beside the racer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/Geometry.h"
#include "desktop/Recording.h"
#include "desktop/SDL_main.h"
#include "fixtures/ScriptedPlay.h"
#include "shared/Frame.h"
#include "shared/FramePacer.h"
#include "shared/GameKeys.h"
#include "shared/Ghost.h"
#include "shared/ScoreStore.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"
#include "shared/Verify.h"
#include "support/Events.h"
#include "support/Pictures.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

Replay Archived(const std::string& name)
{
    Replay replay;
    EXPECT_EQ(ReadReplayFile((ROCKJAW_SOURCE_DIR "/tests/replays/" + name).c_str(), &replay), "");
    return replay;
}

size_t StateHash()
{
    const std::vector<int> state = WorldState();
    return std::hash<std::string>()(
        std::string(reinterpret_cast<const char*>(state.data()), state.size() * sizeof(int)));
}

std::string Tally()
{
    return TallyLine({session.played, session.games, session.bestScore, points, HighScore});
}

Uint8 playerKeys = 0;

Uint8 PlayerKeys()
{
    return playerKeys;
}

// The frame as a program runs it, on the engine given, nothing shown.
void PlayFrames(GameEngine* engine, int count, void (*marks)(GameEngine*) = nullptr)
{
    for (int i = 0; i < count; ++i)
        RunFrame(engine, {PlayerKeys, nullptr, marks, nullptr, nullptr});
}

// A replay played straight through: the world after each frame, the sounds
// started by then, and how it ends.
struct Straight {
    std::vector<size_t> states;
    std::vector<size_t> sounds;
    std::vector<int> screens;
    std::string tally;
};

Straight PlayStraight(const Replay& replay)
{
    Straight straight;
    SoundsPlayed().clear();
    WatchReplay(replay);
    while (!PlaybackOver()) {
        PlayFrames(TinyEngine(), 1);
        straight.states.push_back(StateHash());
        straight.sounds.push_back(SoundsPlayed().size());
        straight.screens.push_back(GameOver);
    }
    straight.tally = Tally();
    return straight;
}

class StudyTest : public WorldTest {
protected:
    void TearDown() override
    {
        ResetStudy();
        EndRace();
        session = Session();
        recording = Recording();
        playerKeys = 0;
        switches.pauseKey = SDLK_p;
        SetPaused(0);
        ReleaseAllKeys();
    }
    // The state the replay had after `played` of its frames.
    size_t StateAt(size_t played) const
    {
        return straight.states.at(played - 1);
    }
    const Replay replay = Archived("one-minute.rjr");
    const Straight straight = PlayStraight(replay);
};

// Straight play of the replay in the fixture is the reference for this test. Holding, stepping,
// jumping and pacing must each land on the state the straight play had after that many frames, and
// the end must match too.
TEST_F(StudyTest, HeldSteppedJumpedAndPacedItEndsAsPlayedStraight)
{
    // The straight play took exactly one state per recorded key, so StateAt(n) exists for every n
    // from 1 to the replay's length.
    ASSERT_EQ(straight.states.size(), replay.keys.size());
    WatchReplay(replay);
    PlayFrames(TinyEngine(), 700);
    HoldStudy(1); // between frames, as the page asks: the next frame is the one held
    PlayFrames(TinyEngine(), 1);
    // The frame that reads the hold still plays one replay frame, so after 700 frames plus that
    // one the replay stands at 701.
    const size_t held = session.played;
    ASSERT_EQ(held, 701u);
    PlayFrames(TinyEngine(), 30);
    EXPECT_EQ(session.played, held) << "held, the replay stands";
    EXPECT_EQ(StateHash(), StateAt(held));

    // Each StepStudy plays exactly one frame however many frames the loop runs after it. With 5
    // frames per step, three steps still move only 701 to 704.
    for (size_t step = 1; step <= 3; ++step) {
        StepStudy();
        PlayFrames(TinyEngine(), 5);
        ASSERT_EQ(session.played, held + step) << "a step plays one frame and holds again";
        ASSERT_EQ(StateHash(), StateAt(held + step));
    }

    const size_t shown = session.played;
    // A jump is only asked for here; MoveStudy applies it. Running frames afterwards shows that
    // the hold survives the jump.
    JumpStudy(-kJumpSeconds);
    MoveStudy();
    PlayFrames(TinyEngine(), 5);
    const size_t jump = kJumpSeconds * kFramesPerSecond;
    ASSERT_EQ(session.played, shown - jump) << "back 10 s, and still held";
    EXPECT_EQ(StateHash(), StateAt(shown - jump));

    // Jumps asked before MoveStudy add up. From shown - jump, two forward jumps give shown - jump
    // + 2 * jump = shown + jump.
    JumpStudy(kJumpSeconds);
    JumpStudy(kJumpSeconds);
    MoveStudy();
    PlayFrames(TinyEngine(), 5);
    ASSERT_EQ(session.played, shown + jump) << "two jumps asked at once go 20 s";
    EXPECT_EQ(StateHash(), StateAt(shown + jump));

    // The rest eight times as fast, paced as a program paces it: each period
    // owes eight frames.
    ChangeStudyPace(3);
    HoldStudy(0);
    FramePacer pacer(2, 0);
    const size_t from = session.played;
    int periods = 0;
    while (!PlaybackOver()) {
        // Each pass of this loop is one display period, with the clock advancing kFrameMs per
        // period as a 60 Hz display would.
        const double now = ++periods * kFrameMs;
        // The pacer must take the study's pace before FramesOwed is asked, or the first period
        // would be owed frames at the old pace.
        FollowStudyPace(&pacer, now);
        // PlaybackOver is checked inside the owed loop as well, so the last period stops at the
        // replay's end rather than running every frame it was owed.
        for (int owed = pacer.FramesOwed(now); owed > 0 && !PlaybackOver(); --owed) {
            PlayFrames(TinyEngine(), 1);
            pacer.FrameRan();
        }
    }
    // Only the final period can be short of eight frames, so over many periods the average stays
    // within 0.1 of 8.
    EXPECT_NEAR(static_cast<double>(session.played - from) / periods, 8, 0.1);
    // Holds, steps, jumps and pace leave no trace on how the replay ends: the same final world and
    // the same tally line as the straight play.
    EXPECT_EQ(StateHash(), straight.states.back());
    EXPECT_EQ(Tally(), straight.tally);
}

TEST_F(StudyTest, AJumpBackToTheStartAndPastTheEndStaysWithinTheReplay)
{
    WatchReplay(replay);
    PlayFrames(TinyEngine(), 100);
    // From 100 frames in, a full jump back would pass the start, so it stops there. The one frame
    // run next plays the replay's first frame.
    JumpStudy(-kJumpSeconds);
    MoveStudy();
    PlayFrames(TinyEngine(), 1);
    EXPECT_EQ(session.played, 1u) << "the first frame";
    EXPECT_EQ(StateHash(), StateAt(1));
    // The tally is rebuilt from the start. games is 1 only if the first frame already has a game
    // in play, as the straight play's first screen shows.
    EXPECT_EQ(session.games, straight.screens[0] == 0 ? 1 : 0) << "the tally starts again";

    // From 300 frames before the end, a forward jump would pass the end. It lands one frame short,
    // so exactly one more frame finishes the replay.
    SeekStudy(replay.keys.size() - 300);
    JumpStudy(kJumpSeconds);
    MoveStudy();
    EXPECT_FALSE(PlaybackOver()) << "the last frame is still to be shown";
    PlayFrames(TinyEngine(), 1);
    EXPECT_TRUE(PlaybackOver());
    EXPECT_EQ(Tally(), straight.tally);
}

// The frames a program runs at a pace, repainting every period or two.
struct PaceCase {
    int pace;
    int framesInASecond;
};

class StudyPaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(StudyPaceTest, OwedFramesAreScaledByThePace)
{
    const int pace = GetParam().pace;
    // A display repainting at 60 Hz, then one at 30 Hz: the same frames a second.
    for (int periodsapart : {1, 2}) {
        FramePacer pacer(2, 0);
        pacer.SetPace(pace, 0);
        // Setting a pace at time 0 owes nothing until a frame interval has passed, so a pace
        // change never plays a frame immediately.
        EXPECT_EQ(pacer.FramesOwed(0), 0) << "a new pace owes nothing at once";
        int frames = 0, mostAtOnce = 0;
        // One second of periods is walked, starting from the first period that is asked.
        for (int period = periodsapart; period <= kFramesPerSecond; period += periodsapart) {
            const int owed = pacer.FramesOwed(period * kFrameMs);
            frames += owed;
            mostAtOnce = std::max(mostAtOnce, owed);
            for (int i = 0; i < owed; ++i)
                pacer.FrameRan();
        }
        EXPECT_EQ(frames, GetParam().framesInASecond) << periodsapart << " periods apart";
        // At or above normal pace, every frame due in the gap falls due together. For example,
        // pace 32 asked every other period owes 2 * 32 / kNormalPace at once. Integer division
        // leaves 0 for slow paces, hence the floor of 1.
        EXPECT_EQ(mostAtOnce, std::max(1, periodsapart * pace / kNormalPace))
            << "faster, a period's frames fall due at once";
        // The next frame is due one interval after the second ends. That interval is one period at
        // normal or faster speeds, and kNormalPace / pace periods when slower.
        EXPECT_DOUBLE_EQ(pacer.NextFrameAt(),
                         (kFramesPerSecond + std::max(1, kNormalPace / pace)) * kFrameMs);
        // Forty periods stalled: as many frames as a period owes, and on from now.
        const double stalled = (kFramesPerSecond + 40) * kFrameMs;
        EXPECT_EQ(pacer.FramesOwed(stalled), std::max(1, pace / kNormalPace));
    }
}

INSTANTIATE_TEST_SUITE_P(Paces, StudyPaceTest,
                         ::testing::Values(PaceCase{1, 15}, PaceCase{2, 30}, PaceCase{4, 60},
                                           PaceCase{8, 120}, PaceCase{16, 240}, PaceCase{32, 480}),
                         [](const ::testing::TestParamInfo<PaceCase>& info) {
                             // Test names can only be built from letters and digits, so each case
                             // is named from its pace, for example Quarters8.
                             return "Quarters" + std::to_string(info.param.pace);
                         });

TEST_F(StudyTest, ThePacerFollowsTheStudyOnlyWhileAReplayPlaysUnheld)
{
    FramePacer pacer(2, 0);
    WatchReplay(replay);
    ChangeStudyPace(3);
    // FollowStudyPace copies the study's pace into the pacer: pace 32, named 8x.
    FollowStudyPace(&pacer, 0);
    EXPECT_EQ(pacer.pace, 32);
    EXPECT_EQ(StudyPaceName(), "8x");
    // Nine steps down is more than the range holds, so the pace stops at the slowest, pacer pace
    // 1, named 1/4x.
    ChangeStudyPace(-9);
    FollowStudyPace(&pacer, 0);
    EXPECT_EQ(pacer.pace, 1);
    EXPECT_EQ(StudyPaceName(), "1/4x");
    // While held, the study's 1/4x is ignored and the pacer runs at normal pace so the held
    // picture and its marks keep redrawing.
    HoldStudy(1);
    FollowStudyPace(&pacer, 0);
    EXPECT_EQ(pacer.pace, kNormalPace) << "held, the frame and its marks redraw at 60 a second";
    HoldStudy(0);
    // Once taken over, the study pace no longer applies even though the study is unheld.
    TakeOver();
    FollowStudyPace(&pacer, 0);
    EXPECT_EQ(pacer.pace, kNormalPace) << "a game taken over plays at its own pace";
}

struct TakeOverCase {
    const char* name;
    // The number of replay frames played before the take-over: the start, mid-game, and the value
    // 3600.
    size_t frame;
};

class TakeOverTest : public StudyTest, public ::testing::WithParamInterface<TakeOverCase> {};

// writes counts every write or run that SaveBest attempts through the hooks below. The test resets
// it to 0 and expects it to stay there.
int writes = 0;
// The hooks given to SaveBest: reading returns 0 and fills nothing, while writing and the third
// hook only bump writes.
int ReadNothing(std::string*)
{
    return 0;
}
int CountWrite(const std::string&)
{
    return ++writes;
}
void CountRun(const std::string&)
{
    ++writes;
}

// After the take-over the player's keys play on from the replay's frame: the
// world goes as it would for a replay of the replay's keys up to there and
// the player's after.
TEST_P(TakeOverTest, TheWorldOfTheFrameTakenOverPlaysOnWithThePlayersKeysAndKeepsNothing)
{
    const size_t frame = GetParam().frame;
    const int kPlayerFrames = 900;
    // The expected run is built from the replay's first `frame` keys followed by the player's
    // scripted keys, played undrawn from the start. Its world is what the take-over must reach.
    Replay continued = replay;
    continued.keys.resize(frame);
    for (int i = 0; i < kPlayerFrames; ++i)
        continued.keys.push_back(ScriptedKeys(i + 7));
    RunTally expected;
    ASSERT_EQ(PlayUndrawn(continued, 60, &expected), "");
    // The hash is taken before WatchReplay resets the world for the study half.
    const size_t expectedState = StateHash();

    WatchReplay(replay);
    PlayFrames(TinyEngine(), static_cast<int>(frame));
    TakeOver();
    // Taking over turns the session into practice.
    EXPECT_EQ(session.practice, 1);
    // Even when taken over at 3600, the frame loop keeps going after the replay's last key.
    EXPECT_FALSE(PlaybackOver()) << "the frame loop goes on past the replay's end";
    for (int i = 0; i < kPlayerFrames; ++i) {
        playerKeys = ScriptedKeys(i + 7);
        PlayFrames(TinyEngine(), 1);
    }
    EXPECT_EQ(StateHash(), expectedState);
    // The expected run counts every frame it played, so the taken-over game's played count is
    // given as the replay's frames plus the player's 900.
    EXPECT_EQ(
        TallyLine({frame + kPlayerFrames, session.games, session.bestScore, points, HighScore}),
        TallyLine(expected));
    // The session's replay still holds only the replay's keys; none of the player's keys were
    // added to it.
    EXPECT_EQ(session.replay.keys, replay.keys) << "nothing recorded";
    EXPECT_FALSE(SessionKeepsBest());
    writes = 0;
    // A practice game keeps no best: SaveBest reports kBestNotKept and never calls the write
    // hooks.
    EXPECT_EQ(SaveBest({ReadNothing, CountWrite, CountRun}, 1 << 20), kBestNotKept);
    EXPECT_EQ(writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, TakeOverTest,
                         ::testing::Values(TakeOverCase{"AtTheStart", 0},
                                           TakeOverCase{"InAGame", 700},
                                           TakeOverCase{"AtTheEnd", 3600}),
                         [](const ::testing::TestParamInfo<TakeOverCase>& info) {
                             return info.param.name;
                         });

TEST_F(StudyTest, AJumpPlaysItsSquashesUnheard)
{
    // sounds holds running totals, so the first pair where the total rises marks the first frame
    // that started a sound.
    const auto squash = std::adjacent_find(straight.sounds.begin(), straight.sounds.end(),
                                           [](size_t a, size_t b) { return b > a; });
    ASSERT_NE(squash, straight.sounds.end()) << "the replay squashes";
    // adjacent_find points at the earlier entry of the pair. For example, totals {0, 0, 1} give
    // index 1, and the sound came in the third frame, so after = 1 + 2 = 3.
    const size_t after = squash - straight.sounds.begin() + 2; // frames played by the squash's

    WatchReplay(replay);
    PlayFrames(TinyEngine(), static_cast<int>(after));
    // Played frame by frame with drawing, the mixer still has a channel sounding the squash.
    // Halting every channel lets the seek below start silent.
    EXPECT_GT(Mix_Playing(-1), 0) << "played drawn, the squash sounds";
    Mix_HaltChannel(-1);

    WatchReplay(replay);
    SoundsPlayed().clear();
    // The seek replays every frame up to `after` itself. The sound spy records the squash, but no
    // mixer channel is left playing, so the rules ran with the sound kept quiet.
    SeekStudy(after);
    EXPECT_EQ(StateHash(), StateAt(after));
    EXPECT_GT(SoundsPlayed().size(), 0u) << "the rules still play it";
    EXPECT_EQ(Mix_Playing(-1), 0) << "nobody hears it";
}

// Screens of the real display, the frame played by the desktop's loop.
class HeldScreenTest : public StudyTest {
protected:
    void SetUp() override
    {
        StudyTest::SetUp();
        // Only kPlayReplay lets the desktop's keys study the replay; another test shows
        // kTimeReplay and kNoReplay ignore them.
        recording.mode = kPlayReplay;
        // The first frame past ten seconds in with a game in play for a while.
        shown = kJumpSeconds * kFramesPerSecond + 1;
        // The loop walks on until screens[shown-1] through screens[shown+4] are all 0, meaning
        // frames shown to shown+5 all have a game in play. This covers every frame the key tests
        // can reach.
        while (!std::all_of(&straight.screens[shown - 1], &straight.screens[shown + 5],
                            [](int screen) { return screen == 0; }))
            ++shown;
        WatchReplay(replay);
        // The last three frames go through StepFrames so the screen holds a frame drawn by the
        // desktop's own loop, with played left at exactly shown.
        SeekStudy(shown - 3);
        StepFrames(3);
        ASSERT_EQ(session.played, shown);
    }
    // The mark while held on the frame after `shown`.
    std::string HeldMark() const
    {
        // The held frame is shown + 1, because the frame that reads the hold still plays one
        // replay frame. The mark reads, for example, Held 602/3600.
        return "Held " + std::to_string(shown + 1) + "/" + std::to_string(replay.keys.size());
    }
    size_t shown = 0;
    // The snapshot is of the engine's display surface as last drawn.
    Image Screen() const
    {
        return Snapshot(Engine()->screen);
    }
};

void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// The mark's corner, the field's bottom right.
bool InMarkCorner(size_t pixel)
{
    // Pixel indices run row by row across kFieldWidth. The corner is the right half of the field,
    // at or below one glyph height plus 8 rows from the bottom.
    const int x = static_cast<int>(pixel % kFieldWidth), y = static_cast<int>(pixel / kFieldWidth);
    return x >= kFieldWidth / 2 && y >= kFieldHeight - kGlyphSize - 8;
}

TEST_F(HeldScreenTest, AHeldFrameShowsUndimmedWithItsMarkThroughPauseAndPaceChanges)
{
    const Image playing = Screen();
    // The frame that drains Space plays one more replay frame and keeps its picture as
    // heldPicture, which is the baseline for the held screen.
    Push(KeyPress(SDLK_SPACE));
    StepFrame();
    const Image heldFrame = Snapshot(study.heldPicture);
    ASSERT_EQ(StudyMark(), HeldMark());
    // Further frames while held redraw heldPicture and add the mark, so the screen differs from
    // the playing one only in the mark's corner.
    StepFrames(3);
    const Image held = Screen();
    EXPECT_NE(held, playing);
    long marked = 0;
    // Every pixel must equal the held picture or lie in the mark's corner; the pixels that differ
    // are counted as the mark.
    for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_TRUE(held[i] == heldFrame[i] || InMarkCorner(i)) << "pixel " << i;
        marked += held[i] != heldFrame[i];
    }
    EXPECT_GT(marked, 100) << "the mark shows";

    // P still pauses the game while the study is held; the paused screen differs from the held
    // one.
    Push(KeyPress(SDLK_p));
    StepFrame();
    EXPECT_EQ(switches.paused, 1) << "P is still the game's pause";
    EXPECT_NE(Screen(), held);
    // Two frames after the second P, the screen must match the held screen again, with no dimming
    // left.
    Push(KeyPress(SDLK_p));
    StepFrames(2);
    EXPECT_TRUE(SameImage(held, Screen(), kFieldWidth)) << "undimmed again";

    // Speeding up while held only changes the mark's text, adding 2x. Slowing back down restores
    // the plain mark pixel for pixel, and neither change plays a frame.
    Push(KeyPress(SDLK_EQUALS));
    StepFrame();
    EXPECT_EQ(StudyMark(), HeldMark() + " 2x");
    Push(KeyPress(SDLK_MINUS));
    StepFrame();
    EXPECT_TRUE(SameImage(held, Screen(), kFieldWidth)) << "no mark left over";
    EXPECT_EQ(session.played, shown + 1);
}

struct WatchKeyCase {
    const char* name;
    SDLKey key;
    // Over the two frames, unheld playback moves by 2. The frame that reads a hold, jump,
    // take-over or pause still plays 1, so those rows show 1 plus any jump. A step from unheld
    // holds and plays one more, so it shows 2.
    long moved; // replay frames played over the two frames from the press
    // Expected study.held, study.pace in study steps (2 is the normal pace), session.practice and
    // switches.paused after the two frames.
    int held;
    int pace;
    int practice;
    int paused;
};

class WatchKeyTest : public HeldScreenTest, public ::testing::WithParamInterface<WatchKeyCase> {};

TEST_P(WatchKeyTest, DoesItsOwnThingOnly)
{
    const WatchKeyCase& key = GetParam();
    const long before = static_cast<long>(session.played);
    Push(KeyPress(key.key));
    StepFrames(2);
    // session.played is compared as a signed value, because a jump back makes the difference
    // negative.
    EXPECT_EQ(static_cast<long>(session.played) - before, key.moved);
    EXPECT_EQ(study.held, key.held);
    EXPECT_EQ(study.pace, key.pace);
    EXPECT_EQ(session.practice, key.practice);
    // A taken-over game is practice rather than playback, so playing is 0 exactly when practice is
    // 1.
    EXPECT_EQ(session.playing, 1 - key.practice);
    EXPECT_EQ(switches.paused, key.paused);
    // Only a replay still being watched can be checked against the straight play; a taken-over
    // world is no longer bound to it.
    if (!key.practice) {
        EXPECT_EQ(StateHash(), StateAt(session.played));
    }
}

// A jump in frames: kJumpSeconds of frames at kFramesPerSecond.
const long kJump = kJumpSeconds * kFramesPerSecond;

INSTANTIATE_TEST_SUITE_P(
    Keys, WatchKeyTest,
    ::testing::Values(WatchKeyCase{"SpaceHolds", SDLK_SPACE, 1, 1, 2, 0, 0},
                      WatchKeyCase{"KHolds", SDLK_k, 1, 1, 2, 0, 0},
                      WatchKeyCase{"PeriodSteps", SDLK_PERIOD, 2, 1, 2, 0, 0},
                      WatchKeyCase{"JJumpsBack", SDLK_j, 1 - kJump, 0, 2, 0, 0},
                      WatchKeyCase{"LJumpsOn", SDLK_l, 1 + kJump, 0, 2, 0, 0},
                      WatchKeyCase{"MinusSlows", SDLK_MINUS, 2, 0, 1, 0, 0},
                      WatchKeyCase{"KeypadMinusSlows", SDLK_KP_MINUS, 2, 0, 1, 0, 0},
                      WatchKeyCase{"PlusSpeedsUp", SDLK_PLUS, 2, 0, 3, 0, 0},
                      WatchKeyCase{"EqualsSpeedsUp", SDLK_EQUALS, 2, 0, 3, 0, 0},
                      WatchKeyCase{"KeypadPlusSpeedsUp", SDLK_KP_PLUS, 2, 0, 3, 0, 0},
                      WatchKeyCase{"TTakesOver", SDLK_t, 1, 0, 2, 1, 0},
                      WatchKeyCase{"PPausesTheGameNotTheReplay", SDLK_p, 1, 0, 2, 0, 1},
                      WatchKeyCase{"AGameKeyDoesNothing", SDLK_RIGHT, 2, 0, 2, 0, 0}),
    [](const ::testing::TestParamInfo<WatchKeyCase>& info) { return info.param.name; });

TEST_F(HeldScreenTest, TheKeysStudyOnlyAReplayShownWithPlayAndLeaveTheSwitchesTheirKeys)
{
    // With the settings' pause key bound to K, K pauses the game rather than holding the study:
    // the switch keys are checked first.
    switches.pauseKey = SDLK_k;
    Push(KeyPress(SDLK_k));
    StepFrame();
    EXPECT_EQ(study.held, 0);
    EXPECT_EQ(switches.paused, 1) << "the settings' pause key stays the pause";
    SetPaused(0);

    // In kTimeReplay mode, Space and T are both ignored: nothing is held and the session keeps
    // playing.
    recording.mode = kTimeReplay;
    Push(KeyPress(SDLK_SPACE));
    Push(KeyPress(SDLK_t));
    StepFrame();
    EXPECT_EQ(study.held, 0) << "--timedemo is not studied";
    EXPECT_EQ(session.playing, 1);

    // In a live game the study keys do nothing. The session stays recording and not practice, and
    // no mark is drawn.
    recording.mode = kNoReplay;
    StartLiveSession(1, 0);
    Push(KeyPress(SDLK_SPACE));
    Push(KeyPress(SDLK_t));
    StepFrames(2);
    EXPECT_EQ(study.held, 0);
    EXPECT_EQ(session.recording, 1) << "a live game is no replay to take over";
    EXPECT_EQ(session.practice, 0);
    EXPECT_EQ(StudyMark(), "");
}

TEST_F(StudyTest, WatchingAnotherReplayStartsItAtItsOwnPaceUnheld)
{
    WatchReplay(replay);
    PlayFrames(TinyEngine(), 10);
    // A hold and a pace change, then one frame so the held picture is made and the pace is off
    // normal before the replay is watched again.
    HoldStudy(1);
    ChangeStudyPace(2);
    PlayFrames(TinyEngine(), 1);
    ASSERT_NE(study.heldPicture, nullptr);
    // Watching again frees exactly one surface, the held picture, and clears the hold and pace.
    // The next frame is the replay's first.
    const long surfaces = LiveSurfaces();
    WatchReplay(replay);
    EXPECT_EQ(study.held, 0);
    EXPECT_EQ(study.pace, kNormalStudyPace);
    EXPECT_EQ(LiveSurfaces(), surfaces - 1) << "the held frame is let go";
    PlayFrames(TinyEngine(), 1);
    EXPECT_EQ(session.played, 1u);
}

// The ghost's track: the run's player from the frame its first game starts.
TEST_F(StudyTest, TheGhostFollowsTheRunsPlayerFromItsFirstGame)
{
    const std::vector<GhostStep> track = TrackGhost(replay);
    // start is the number of frames before the first frame whose screen shows a game in play. With
    // no such frame it equals the replay's length, and the track must then be empty.
    const size_t start =
        std::find(straight.screens.begin(), straight.screens.end(), 0) - straight.screens.begin();
    ASSERT_EQ(track.size(), replay.keys.size() - start);
    WatchReplay(replay);
    // After `start` frames, each further frame lines up with one track step, so track[0] is the
    // player after frame start + 1.
    PlayFrames(TinyEngine(), static_cast<int>(start));
    for (size_t i = 0; i < track.size(); ++i) {
        PlayFrames(TinyEngine(), 1);
        ASSERT_EQ(track[i].x, Bug[0].sprite.x) << i;
        ASSERT_EQ(track[i].y, Bug[0].sprite.y) << i;
        // A step is shown exactly when its frame has a game in play, so the ghost disappears on a
        // game-over screen.
        ASSERT_EQ(track[i].shown, GameOver == 0) << i;
    }
    // At least one step is hidden, so the hidden case is exercised in this replay.
    EXPECT_TRUE(std::any_of(track.begin(), track.end(), [](const GhostStep& s) {
        return !s.shown;
    })) << "the run's player dies in it";

    Replay titleOnly = replay;
    // A hundred frames with no key bits never leave the title, so TrackGhost gives no steps.
    titleOnly.keys.assign(100, 0);
    EXPECT_TRUE(TrackGhost(titleOnly).empty()) << "no game, no ghost";
}

// Channel takes one 8-bit channel of a 0xRRGGBB value: shift 0 is blue, 8 green, 16 red.
Uint32 Channel(Uint32 rgb, int shift)
{
    return rgb >> shift & 0xFF;
}

TEST_F(StudyTest, TheGhostIsFaintAndChangesOnlyThePixelsUnderIt)
{
    SDL_Surface* screen = Engine()->screen;
    const GhostStep step = {kFieldWidth - 20, 100, 2, 1}; // partly off the field's right edge
    // Black, white and a middle colour are used so the blend is checked both when the picture is
    // brighter and when it is darker than what lies beneath.
    for (Uint32 under : {0x000000u, 0xFFFFFFu, 0x3080C0u}) {
        FillRgb(screen, under);
        DrawGhost(Engine(), step);
        const Image drawn = Snapshot(screen);
        long changed = 0;
        // Any changed pixel must lie inside the bug's box at the step's position. Since the box
        // starts 20 pixels from the right edge, only its on-field columns can change.
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (drawn[i] == under)
                continue;
            ++changed;
            const int x = static_cast<int>(i % kFieldWidth), y = static_cast<int>(i / kFieldWidth);
            ASSERT_TRUE(x >= step.x && x < step.x + kBugWidth && y >= step.y &&
                        y < step.y + kBugHeight)
                << x << "," << y;
            Uint8 r, g, b;
            // The source pixel is read from BitBug03 at the same offset within the box, in the
            // step's column of the picture strip. The surface is locked around the read.
            SDL_LockSurface(BitBug03);
            SDL_GetRGB(ReadPixel(BitBug03, step.column * kBugWidth + x - step.x, y - step.y),
                       BitBug03->format, &r, &g, &b);
            SDL_UnlockSurface(BitBug03);
            const Uint32 picture = static_cast<Uint32>(r << 16 | g << 8 | b);
            for (int shift : {0, 8, 16}) {
                const int from = static_cast<int>(Channel(under, shift));
                const int to = static_cast<int>(Channel(picture, shift));
                const int got = static_cast<int>(Channel(drawn[i], shift));
                // Each channel moves at most halfway from the background to the picture and stays
                // between them. For example, with background 0 and picture 200, the drawn value
                // must be at most 100.
                ASSERT_LE(std::abs(got - from) * 2, std::abs(to - from))
                    << "faint: nearer what lies beneath than the picture, at " << x << "," << y;
                ASSERT_LE(std::min(from, to), got);
                ASSERT_LE(got, std::max(from, to));
            }
        }
        // More than 50 pixels change over each background, so the ghost is visible on all three.
        EXPECT_GT(changed, 50) << "seen over " << std::hex << under;
    }
    FillRgb(screen, 0);
    // A step that is not shown draws nothing, even at an on-field position.
    DrawGhost(Engine(), {300, 300, 0, 0});
    EXPECT_EQ(Snapshot(screen), Image(kFieldWidth * kFieldHeight, 0)) << "not shown, not drawn";
}

// The hash of the screen's pixels, those in the box (if any) taken as black.
size_t ScreenHashOutside(const GhostStep* box)
{
    // Rows are read pitch apart and cut to w 32-bit pixels, so any padding at a row's end is left
    // out of the hash.
    const SDL_Surface* screen = Engine()->screen;
    std::string rows;
    for (int y = 0; y < screen->h; ++y) {
        std::string row(static_cast<const char*>(screen->pixels) + y * screen->pitch,
                        screen->w * sizeof(Uint32));
        // The box's rows are zeroed between its edges clamped to the screen, so a box partly off
        // either side only blanks its on-screen part.
        if (box && y >= box->y && y < box->y + kBugHeight) {
            const int left = std::clamp<int>(box->x, 0, screen->w);
            const int right = std::clamp<int>(box->x + kBugWidth, 0, screen->w);
            std::fill(row.begin() + left * sizeof(Uint32), row.begin() + right * sizeof(Uint32),
                      '\0');
        }
        rows += row;
    }
    return std::hash<std::string>()(rows);
}

// A race and a plain game on the same seed with the same keys: the same world
// every frame, and the same screen but for the ghost's box.
TEST_F(StudyTest, ARaceIsALiveGameWithTheGhostOverItAlignedToTheFirstGame)
{
    const std::vector<GhostStep> track = TrackGhost(replay);
    // The race needs at least kRaceFrames ghost steps, so every race frame after the title has a
    // step to index.
    const int kTitleFrames = 25, kRaceFrames = 240;
    ASSERT_GE(track.size(), static_cast<size_t>(kRaceFrames));
    // No keys for 25 title frames, the Return bit on frame 25 to start the game, then scripted
    // keys. Both runs below use the same key sequence.
    auto keysAt = [&](int frame) {
        if (frame < kTitleFrames)
            return Uint8(0);
        return frame == kTitleFrames ? Uint8(1 << kReturnBit) : ScriptedKeys(frame + 40);
    };
    // The ghost's box in the frame, if any.
    auto boxAt = [&](int frame) {
        // The ghost's first step is put on the frame where Return is pressed, aligning the ghost's
        // first game with the live one.
        return frame >= kTitleFrames ? &track[frame - kTitleFrames] : nullptr;
    };
    std::vector<size_t> states, outside, whole;
    // The plain game comes first on the same seed, recording per-frame world hashes and screen
    // hashes with and without the box blanked.
    StartLiveSession(replay.seed, 30);
    for (int frame = 0; frame < kTitleFrames + kRaceFrames; ++frame) {
        playerKeys = keysAt(frame);
        PlayFrames(Engine(), 1);
        states.push_back(StateHash());
        outside.push_back(ScreenHashOutside(boxAt(frame)));
        whole.push_back(ScreenHashOutside(nullptr));
    }

    // The race starts on the replay's seed. Its frames also draw DrawRaceGhost as marks, which is
    // the only difference from the plain game.
    StartRace(replay, 30);
    EXPECT_TRUE(session.recording && SessionKeepsBest()) << "a race is a live game";
    EXPECT_EQ(session.replay.seed, replay.seed);
    long ghostFrames = 0;
    for (int frame = 0; frame < kTitleFrames + kRaceFrames; ++frame) {
        playerKeys = keysAt(frame);
        PlayFrames(Engine(), 1, DrawRaceGhost);
        // The world hashes match frame for frame, so drawing the ghost never feeds back into the
        // game's state.
        ASSERT_EQ(StateHash(), states[frame])
            << "the ghost never reaches the world, frame " << frame;
        ASSERT_EQ(ScreenHashOutside(boxAt(frame)), outside[frame])
            << "only the ghost's box changes, frame " << frame;
        // Any change to the whole screen counts as the ghost.
        const bool ghosted = ScreenHashOutside(nullptr) != whole[frame];
        // This check fails first for a title frame, so the check below never indexes the track
        // with a negative frame.
        ASSERT_FALSE(ghosted && frame < kTitleFrames) << "no ghost on the title";
        ASSERT_FALSE(ghosted && !track[frame - kTitleFrames].shown) << "frame " << frame;
        ghostFrames += ghosted;
    }
    // More than half of the race frames show a ghost.
    EXPECT_GT(ghostFrames, kRaceFrames / 2) << "the ghost shows";
}

} // namespace
