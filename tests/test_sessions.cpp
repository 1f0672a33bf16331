// Sessions: recorded and played back through the real frame, started inside
// a running program, and played without drawing; the archive of replays that
// every build must end on the same lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "desktop/HighScore.h"
#include "desktop/Recording.h"
#include "fixtures/ScriptedPlay.h"
#include "game/Platform.h"
#include "shared/Frame.h"
#include "shared/GameKeys.h"
#include "shared/Replay.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"
#include "shared/Verify.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

// The replays and their verify.txt are found from the source directory given at build time, so the
// path holds from whatever folder the tests run in.
const std::string kArchive = ROCKJAW_SOURCE_DIR "/tests/replays/";

// What a frame leaves: the world's state, the display's pixels, the sounds.
struct FrameTrace {
    std::vector<int> state;
    // A hash of the visible bytes, as PixelHash makes it; two frames that match here are taken to
    // have drawn the same image.
    size_t pixels;
    // How many sounds were played since SoundsPlayed() was last cleared, so two traces compare
    // only when both runs cleared it at the same point.
    size_t sounds;
};

size_t PixelHash(const SDL_Surface* screen)
{
    // Only the w * BytesPerPixel bytes that show are taken from each row, and the padding up to
    // pitch is left out. For example, a width of 3 at 4 bytes per pixel with a pitch of 16 takes
    // 12 bytes and skips 4, so padding that differs between runs cannot change the hash.
    const size_t rowBytes = screen->w * screen->format->BytesPerPixel;
    std::string rows;
    for (int y = 0; y < screen->h; ++y)
        rows.append(static_cast<const char*>(screen->pixels) + y * screen->pitch, rowBytes);
    return std::hash<std::string>()(rows);
}

FrameTrace TraceFrame()
{
    return {WorldState(), PixelHash(Engine()->screen), SoundsPlayed().size()};
}

// How a session ends: its state, the sounds it made, and its tally.
struct SessionEnd {
    std::vector<int> state;
    size_t sounds;
    std::string tally;
};

SessionEnd EndOfSession()
{
    // The tally is built from the session's counters and the globals points and HighScore, in the
    // order RunTally declares its members.
    const RunTally tally = {session.played, session.games, session.bestScore, points, HighScore};
    return {WorldState(), SoundsPlayed().size(), TallyLine(tally)};
}

bool operator==(const SessionEnd& a, const SessionEnd& b)
{
    // All three parts must match; the gtest comparisons of SessionEnd in the tests below use this.
    return a.state == b.state && a.sounds == b.sounds && a.tally == b.tally;
}

std::ostream& operator<<(std::ostream& out, const SessionEnd& end)
{
    // Failure messages show only the tally and the sound count, because a state vector is too long
    // to read.
    return out << end.tally << ", " << end.sounds << " sounds";
}

// A host with every callback null, so a frame run with it gets nothing from a player and plays
// only what StartPlayback set up.
const FrameHost kNoPlayer = {nullptr, nullptr, nullptr, nullptr, nullptr};

// The replay played back through the drawn frame, on the engine given.
SessionEnd PlayDrawn(const Replay& replay, GameEngine* engine)
{
    // The count starts at zero, so the SessionEnd holds only this play's sounds and compares with
    // PlayWithoutDrawing, which clears the same way.
    SoundsPlayed().clear();
    StartPlayback(replay);
    // One RunFrame per replay frame, until the replay's keys are used up.
    while (!PlaybackOver())
        RunFrame(engine, kNoPlayer);
    return EndOfSession();
}

SessionEnd PlayWithoutDrawing(const Replay& replay)
{
    SoundsPlayed().clear();
    RunTally tally;
    // PlayUndrawn returns "" on success and otherwise a reason; 60 is its cap in seconds of
    // processor time, as the 0.01 cap test below shows.
    EXPECT_EQ(PlayUndrawn(replay, 60, &tally), "");
    const SessionEnd end = EndOfSession();
    // The tally PlayUndrawn fills must agree with the one read back from the world it left.
    EXPECT_EQ(TallyLine(tally), end.tally);
    return end;
}

// What a command printed on its standard output.
std::string OutputOf(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char block[4096];
    // fread returns 0 at end of output or on error, which ends the loop.
    while (size_t got = std::fread(block, 1, sizeof block, pipe))
        output.append(block, got);
    // A nonzero status from pclose fails the test and names the command; the output read so far is
    // still returned.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

Replay ReadArchived(const std::string& name)
{
    Replay replay;
    // A file that cannot be read fails the test with its name and leaves the replay
    // default-constructed.
    EXPECT_EQ(ReadReplayFile((kArchive + name).c_str(), &replay), "") << name;
    return replay;
}

class SessionTest : public WorldTest {
protected:
    // Session, recording, platform hooks, pause and held keys are global, so each is put back
    // here, or the next test would start inside this one's session.
    void TearDown() override
    {
        session = Session();
        recording = Recording();
        platform = {MillisecondTicks, LoadHighScore, SaveHighScore};
        SetPaused(0);
        ReleaseAllKeys();
    }
};

const int kSessionFrames = 600; // a game that scores

TEST_F(SessionTest, PlaybackRepeatsEveryFrameStateAndPixelAndTheFinalScore)
{
    // The arguments are the seed and the starting high score, as the checks on replay.seed and
    // replay.highScore below show.
    StartLiveSession(20261213, 7);
    std::vector<FrameTrace> recorded;
    for (int frame = 0; frame < kSessionFrames; ++frame) {
        // The script's keys go into SDL's key state before each frame, the same way a player's
        // keys would reach the game.
        WriteGameKeys(SDL_GetKeyState(nullptr), ScriptedKeys(frame));
        StepFrame();
        recorded.push_back(TraceFrame());
    }
    const int score = points, highScore = HighScore;
    // The session must beat its starting high score of 7, or the check on the final score below
    // would prove nothing.
    ASSERT_GT(highScore, 7) << "the script scores in this session";
    const Replay replay = session.replay;
    EXPECT_EQ(replay.seed, 20261213u);
    EXPECT_EQ(replay.highScore, 7);
    ASSERT_EQ(replay.keys.size(), static_cast<size_t>(kSessionFrames));

    // Inside the same program, with the keyboard pressing keys the replay
    // must hide.
    SoundsPlayed().clear();
    // These keys stay held through the playback, so any frame they reached would stop matching its
    // recorded trace.
    Press(SDLK_DOWN);
    Press(SDLK_a);
    Press(SDLK_RETURN);
    StartPlayback(replay);
    for (int frame = 0; frame < kSessionFrames; ++frame) {
        ASSERT_FALSE(PlaybackOver()) << "frame " << frame;
        StepFrame();
        const FrameTrace played = TraceFrame();
        // ASSERT stops at the first frame that differs, and the message names it.
        ASSERT_EQ(played.state, recorded[frame].state) << "frame " << frame;
        ASSERT_EQ(played.sounds, recorded[frame].sounds) << "frame " << frame;
        ASSERT_EQ(played.pixels, recorded[frame].pixels) << "frame " << frame;
    }
    EXPECT_TRUE(PlaybackOver());
    EXPECT_EQ(points, score);
    EXPECT_EQ(HighScore, highScore);
    // SDLK_a, pressed before StartPlayback, still reads 1 once playback ends.
    EXPECT_EQ(SDL_GetKeyState(nullptr)[SDLK_a], 1) << "the keyboard's own state is put back";
}

TEST_F(SessionTest, PausedFramesAreNotRecorded)
{
    StartLiveSession(1, 0);
    StartGame();
    StepFrames(3);
    SetPaused(1);
    StepFrames(4);
    SetPaused(0);
    StepFrames(2);
    // 3 + 4 + 2 = 9 frames were stepped, but only 3 + 2 = 5 are recorded, because the 4 paused
    // frames are dropped.
    EXPECT_EQ(session.replay.keys.size(), 5u);
}

TEST_F(SessionTest, ANewHighScoreKeepsTheSessionSoFarAsBestBesideTheFile)
{
    StartLiveSession(1, 0);
    Press(SDLK_RIGHT);
    StepFrames(5);
    SaveHighScore(30);
    Replay best;
    ASSERT_EQ(ReadReplayFile(kBestReplayFile, &best), "");
    // Each of the 5 frames held Right, so each key byte is the Right bit alone.
    EXPECT_EQ(best.keys, std::vector<uint8_t>(5, 1 << kRightBit));
    EXPECT_EQ(best.seed, 1u);

    StepFrames(5);
    // 20 is below the 30 the best file was saved at, so the 5-frame replay stays.
    SaveHighScore(20); // the file holds more: nothing is written
    ASSERT_EQ(ReadReplayFile(kBestReplayFile, &best), "");
    EXPECT_EQ(best.keys.size(), 5u);
    SaveHighScore(40);
    ASSERT_EQ(ReadReplayFile(kBestReplayFile, &best), "");
    // 40 beats it, so the session so far, now 10 frames, replaces it.
    EXPECT_EQ(best.keys.size(), 10u);
}

TEST_F(SessionTest, APlaybackKeepsNothingAndALiveSessionAfterItKeepsItsBestAgain)
{
    WriteFile(kHighScoreFile, "500");
    Replay replay;
    replay.highScore = 12;
    StartPlayback(replay);
    // The replay's own high score replaces the one the file holds.
    EXPECT_EQ(HighScore, 12);
    SaveHighScore(900);
    EXPECT_EQ(ReadFile(kHighScoreFile), "500");
    // Neither the high-score file nor a best replay is written during a playback.
    EXPECT_NE(access(kBestReplayFile, F_OK), 0);

    StartLiveSession(1, 500);
    SaveHighScore(900);
    EXPECT_EQ(ReadFile(kHighScoreFile), "900");
    EXPECT_EQ(access(kBestReplayFile, F_OK), 0);
}

// Start-up read the high score that the test program's folder held.
TEST(StartUp, TheWorldStartsWithTheHighScoreKept)
{
    EXPECT_EQ(HighScoreAtStartUp(), kHighScoreBeforeStartUp);
}

// Each line of tests/replays/verify.txt: a replay and what it makes.
std::vector<std::pair<std::string, std::string>> ArchiveLines()
{
    // Each line is a replay name and then, after any blanks, the rest of the line as its tally.
    // Reading stops at the first line without both, and a missing file gives no lines.
    std::ifstream in(kArchive + "verify.txt");
    std::vector<std::pair<std::string, std::string>> lines;
    std::string name, tally;
    while (in >> name && std::getline(in >> std::ws, tally))
        lines.emplace_back(name, tally);
    return lines;
}

TEST_F(SessionTest, EveryArchivedReplayEndsOnItsLineDrawnAndUndrawn)
{
    const auto lines = ArchiveLines();
    // A floor on the line count, so an archive that fails to read cannot pass with nothing
    // checked.
    ASSERT_GE(lines.size(), 6u);
    for (const auto& [name, tally] : lines) {
        const Replay replay = ReadArchived(name);
        const SessionEnd undrawn = PlayWithoutDrawing(replay);
        EXPECT_EQ(undrawn.tally, tally) << name;
        // Drawn on TinyEngine, the same replay must end with the same state, sounds and tally as
        // undrawn.
        EXPECT_EQ(PlayDrawn(replay, TinyEngine()), undrawn) << name;
    }
}

TEST_F(SessionTest, AnUndrawnPlayStopsAtItsCapOnProcessorTime)
{
    // One game, then an hour's game-over screen as the bugs fill the table:
    // about a second's play.
    Replay hour;
    hour.seed = 3;
    hour.keys.assign(kLongestReplay, 0);
    // Enter on the first frame starts a game, and every later frame presses nothing, for
    // kLongestReplay frames.
    hour.keys[0] = 1 << kReturnBit;
    RunTally tally;
    EXPECT_EQ(PlayUndrawn(hour, 0.01, &tally), "it took more than 0.01 s of processor time");
    // A play stopped at its cap reports no frames.
    EXPECT_EQ(tally.frames, 0u);
}

TEST_F(SessionTest, AReplayStartedAfterAPlayedGameEndsAsOneStartedFresh)
{
    StartLiveSession(3, 0);
    // Q and Return are held on all 3000 frames, so games are started and played in this session
    // first.
    for (int frame = 0; frame < 3000; ++frame)
        RunFrame(TinyEngine(), {[] { return Uint8(1 << kQBit | 1 << kReturnBit); }, nullptr,
                                nullptr, nullptr, nullptr});
    ASSERT_GT(session.games, 0);
    ASSERT_GT(session.bestScore, 0);
    const SessionEnd afterAGame = PlayDrawn(ReadArchived("one-minute.rjr"), TinyEngine());
    // The binary verifies the same replay in a new process, where nothing was played before it.
    const std::string fresh =
        OutputOf(std::string(ROCKJAW_BINARY) + " --verify '" + kArchive + "one-minute.rjr'");
    // Only the text before the first " (" is compared; if there is none, find gives npos and the
    // whole output is used.
    EXPECT_EQ(fresh.substr(0, fresh.find(" (")), afterAGame.tally);
}

// A long play is cut into sessions that each make a replay (shared/Session.h).
TEST_F(SessionTest, ALongRecordingClosesOnlyWhereTheWorldStartsAgainUnseen)
{
    const Uint8 kEnter = 1 << kReturnBit;
    const struct {
        const char* what;
        int screen;
        Uint8 held;
        size_t frames;
        bool closes;
    } kCases[] = {
        {"the title past the bound", kTitleScreen, 0, kSessionCloseFrames, true},
        {"the title a frame short of it", kTitleScreen, 0, kSessionCloseFrames - 1, false},
        {"Enter on the game-over screen", kGameOverScreen, kEnter, kSessionCloseFrames, true},
        {"the game-over screen without Enter", kGameOverScreen, 0, kSessionCloseFrames, false},
        {"a game in play, however long", kPlayingScreen, kEnter, kLongestReplay, false},
    };
    // Each case gives the recording a length and a screen. From the cases, the title screen closes
    // the session from kSessionCloseFrames on, the game-over screen closes it only with Enter
    // held, and a game in play never closes it, even at kLongestReplay.
    for (const auto& c : kCases) {
        StartLiveSession(1, 0);
        session.replay.keys.assign(c.frames, 0);
        GameOver = c.screen;
        EXPECT_EQ(SessionClosesNow(c.held), c.closes) << c.what;
    }
    Replay replay;
    replay.keys.assign(kSessionCloseFrames, 0);
    // The same length as a playback, and again once taken over, must not close.
    StartPlayback(replay);
    session.played = replay.keys.size();
    EXPECT_FALSE(SessionClosesNow(0)) << "a replay played back";
    TakeOver();
    EXPECT_FALSE(SessionClosesNow(0)) << "a replay taken over";
}

TEST_F(SessionTest, AGameInPlayAtTheLongestReplayIsRecordedNoFurther)
{
    StartLiveSession(1, 0);
    StartGame();
    // One frame short of the limit, so of the 3 frames stepped only the first is added.
    session.replay.keys.assign(kLongestReplay - 1, 0);
    StepFrames(3);
    ASSERT_EQ(GameOver, kPlayingScreen);
    EXPECT_EQ(session.replay.keys.size(), kLongestReplay);
    Replay read;
    // A replay of exactly kLongestReplay frames still encodes and decodes.
    EXPECT_EQ(DecodeReplay(EncodeReplay(session.replay), &read), "");
}

TEST_F(SessionTest, EachSessionOfALongRecordingHasAFileOfItsOwn)
{
    const struct {
        const char* file;
        int part;
        const char* written;
    } kCases[] = {
        {"/runs/run.rjr", 1, "/runs/run.rjr"},     {"/runs/run.rjr", 2, "/runs/run-2.rjr"},
        {"/runs/run.rjr", 12, "/runs/run-12.rjr"}, {"/runs/run", 3, "/runs/run-3"},
        {"/runs/.rjr", 2, "/runs/.rjr-2"},
    };
    // From the cases: part 1 keeps the name; later parts put -N before a .rjr ending; a name with
    // no ending, or one that is only ".rjr", gets -N at its end.
    for (const auto& c : kCases) {
        recording.file = c.file;
        EXPECT_EQ(RecordingFileOf(c.part), c.written) << c.file << " part " << c.part;
    }
}

// What each session of a long play was as it closed.
struct ClosedSession {
    Session session;
    std::vector<int> state;
};
// The lambdas in the host below capture nothing, so they reach this list and the frame counter
// through these namespace globals.
std::vector<ClosedSession> closedSessions;
long playFrame = 0;

TEST_F(SessionTest, ALongPlayIsCutIntoReplaysThatEachPlayBackToWhereTheirSessionClosed)
{
    // The scripted player starts a game whenever none runs, and dies now and then.
    const FrameHost player = {[] { return ScriptedKeys(playFrame++); }, nullptr, nullptr, nullptr,
                              [](const Session& closed) {
                                  // Each session is kept as it closes, with the world's state at
                                  // that moment.
                                  closedSessions.push_back({closed, WorldState()});
                              }};
    // Two closing bounds and a quarter of the longest replay of play, which the test expects to
    // close twice and leave a third session open.
    const long kFrames = 2 * kSessionCloseFrames + kLongestReplay / 4;
    closedSessions.clear();
    playFrame = 0;
    StartLiveSession(77, 5);
    while (playFrame < kFrames)
        RunFrame(TinyEngine(), player);
    // The session still open at the end is never closed, so it is added by hand.
    closedSessions.push_back({session, WorldState()});

    ASSERT_EQ(closedSessions.size(), 3u);
    size_t frames = 0;
    for (size_t i = 0; i < closedSessions.size(); ++i) {
        const Session& closed = closedSessions[i].session;
        frames += closed.replay.keys.size();
        EXPECT_EQ(closed.part, static_cast<int>(i + 1));
        EXPECT_EQ(closed.replay.seed, 77u) << "part " << closed.part;
        EXPECT_LE(closed.replay.keys.size(), kLongestReplay) << "part " << closed.part;
        Replay read;
        ASSERT_EQ(DecodeReplay(EncodeReplay(closed.replay), &read), "") << "part " << closed.part;
        RunTally tally;
        ASSERT_EQ(PlayUndrawn(read, 60, &tally), "");
        // Played alone and undrawn, each part must reach the exact state its session had when it
        // closed.
        EXPECT_EQ(WorldState(), closedSessions[i].state) << "part " << closed.part;
        EXPECT_EQ(tally.games, closed.games) << "part " << closed.part;
        EXPECT_EQ(tally.bestScore, closed.bestScore) << "part " << closed.part;
        if (i + 1 < closedSessions.size()) {
            EXPECT_GE(closed.replay.keys.size(), kSessionCloseFrames) << "part " << closed.part;
            // The next part starts from the high score this part ended on, so the parts play on
            // from one another.
            EXPECT_EQ(closedSessions[i + 1].session.replay.highScore, tally.highScore);
        }
    }
    // The parts' lengths add up to every frame played.
    EXPECT_EQ(frames, static_cast<size_t>(kFrames)) << "no frame left out";
}

// Random players, each on a seed of its own, drawn (on a display of a few
// pixels) and undrawn: the same end, frame count, state, sounds and tally.
TEST_F(SessionTest, RandomSessionsEndTheSameDrawnAndUndrawn)
{
    const int kSessions = 1000;
    const int kFrames = 2000;
    for (unsigned seed = 1; seed <= kSessions; ++seed) {
        RandomPlayer player(seed);
        Replay replay;
        replay.seed = seed;
        // Starting high scores cycle through 0 to 60 in steps of 10; seed 9, for example, gives 9
        // % 7 * 10 = 20.
        replay.highScore = static_cast<int>(seed % 7) * 10;
        for (int frame = 0; frame < kFrames; ++frame)
            replay.keys.push_back(player.Keys());
        const SessionEnd undrawn = PlayWithoutDrawing(replay);
        // ASSERT stops at the first seed whose two plays differ.
        ASSERT_EQ(PlayDrawn(replay, TinyEngine()), undrawn) << "seed " << seed;
    }
}

} // namespace
