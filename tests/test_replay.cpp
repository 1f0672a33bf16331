// Replays: the file format, the damaged files, the command line, and the
// recording a session leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "desktop/HighScore.h"
#include "desktop/Options.h"
#include "desktop/Recording.h"
#include "fixtures/ScriptedPlay.h"
#include "game/Platform.h"
#include "shared/GameKeys.h"
#include "shared/Replay.h"
#include "shared/Switches.h"
#include "shared/Verify.h"
#include "support/Pictures.h"
#include "support/Process.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

// Bytes into a string of exactly length, zero bytes included, which a C string would cut short.
std::string Text(const uint8_t* bytes, size_t length)
{
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// CRC-32 of the whole string from the default starting value.
uint32_t CrcOf(const std::string& text)
{
    return Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Crc32, MatchesZlibsCheckValues)
{
    // The standard check value for "123456789", and 0 for no bytes at all.
    EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(CrcOf(""), 0u);
    EXPECT_EQ(CrcOf("a"), 0xE8B7BE43u);
    EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    const std::string zeros(32, '\0');
    EXPECT_EQ(CrcOf(zeros), 0x190A55ADu);
    // Continued in two pieces, as in one.
    const uint32_t first = CrcOf("12345");
    // The third argument carries a running CRC, so "6789" fed after the CRC of "12345" gives the
    // CRC of all nine bytes.
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>("6789"), 4, first), 0xCBF43926u);
}

// Rules 1, seed 0x04030201, high score -2, frames 0x81 (Up and Return) and
// 0x70 (Q, A, Z).
const uint8_t kHandBuilt[] = {'R', 'J', 'R',  'E',  'P',  'L',  'A',  'Y',  2,    1,    0,
                              0,   0,   0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 2,
                              0,   0,   0,    0x81, 0x70, 0,    0,    0,    0};

// The same session in format 1, which has no rules version.
const uint8_t kHandBuiltFormat1[] = {'R',  'J',  'R',  'E',  'P',  'L',  'A',  'Y',  1,
                                     0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 2,
                                     0,    0,    0,    0x81, 0x70, 0,    0,    0,    0};

// Recomputes the trailing check over every byte but the last four and stores it there low byte
// first; the string must hold at least four bytes.
std::string WithCrc(std::string bytes)
{
    const uint32_t crc = CrcOf(bytes.substr(0, bytes.size() - 4));
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    return bytes;
}

std::string HandBuilt()
{
    // Whatever the table holds in its last four bytes is replaced by the real check.
    return WithCrc(Text(kHandBuilt, sizeof kHandBuilt));
}

// A copy with one byte changed and the check left alone, so unless WithCrc follows, the check no
// longer matches.
std::string WithByte(std::string bytes, size_t at, char value)
{
    bytes[at] = value;
    return bytes;
}

TEST(ReplayFormat, WriterMakesTheHandBuiltFileByteForByteAndTheReaderReadsItBack)
{
    Replay replay;
    replay.seed = 0x04030201;
    replay.highScore = -2;
    replay.keys = {0x81, 0x70};
    // A default Replay already names rules version 1.
    EXPECT_EQ(replay.rulesVersion, 1u) << "a new replay names the rules it is played by";
    // Encoding must reproduce the hand-built bytes exactly, check included.
    EXPECT_EQ(EncodeReplay(replay), HandBuilt());

    Replay read;
    // An empty message from DecodeReplay means the file was read.
    EXPECT_EQ(DecodeReplay(HandBuilt(), &read), "");
    EXPECT_EQ(read.rulesVersion, 1u);
    EXPECT_EQ(read.seed, replay.seed);
    EXPECT_EQ(read.highScore, replay.highScore);
    EXPECT_EQ(read.keys, replay.keys);
}

TEST(ReplayFormat, AFormat1FileReadsAsTheSameSessionByRules1)
{
    Replay read;
    ASSERT_EQ(DecodeReplay(WithCrc(Text(kHandBuiltFormat1, sizeof kHandBuiltFormat1)), &read), "");
    EXPECT_EQ(read.rulesVersion, 1u);
    EXPECT_EQ(read.seed, 0x04030201u);
    EXPECT_EQ(read.highScore, -2);
    EXPECT_EQ(read.keys, (std::vector<uint8_t>{0x81, 0x70}));
    // Whatever format was read, encoding writes format 2, so the format-1 session comes back as
    // the format-2 bytes.
    EXPECT_EQ(EncodeReplay(read), HandBuilt()) << "written again, it is format 2";
}

TEST(ReplayFormat, AReplayOfOtherRulesIsRefusedNamingBothVersions)
{
    Replay read;
    // Re-checked with WithCrc so that only the version is wrong. Setting byte 12 to 1 makes the
    // four version bytes from 9 read 16777217, that is 1 + 2^24, so the version is read low byte
    // first.
    EXPECT_EQ(DecodeReplay(WithCrc(WithByte(HandBuilt(), 9, 2)), &read),
              "it was played by the rules of version 2, and this game plays by version 1");
    EXPECT_EQ(DecodeReplay(WithCrc(WithByte(HandBuilt(), 12, 1)), &read),
              "it was played by the rules of version 16777217, and this game plays by version 1");
}

TEST(ReplayFormat, AnEmptySessionIsHeaderAndCheckOnly)
{
    // An empty session encodes to the header and the check alone, with no frame bytes.
    const std::string bytes = EncodeReplay(Replay());
    EXPECT_EQ(bytes.size(), kReplayHeaderSize + kReplayCrcSize);
    Replay read;
    // Keys start non-empty so that decoding must clear them, not merely add nothing.
    read.keys = {1};
    EXPECT_EQ(DecodeReplay(bytes, &read), "");
    EXPECT_TRUE(read.keys.empty());
}

// The hand-built file naming `frames` frames, as its header alone.
std::string NamingFrames(uint32_t frames)
{
    // The four count bytes from 21 are rewritten low byte first while the check and the two frame
    // bytes stay, so such a file can only be refused by its count.
    std::string bytes = HandBuilt();
    for (int i = 0; i < 4; ++i)
        bytes[21 + i] = static_cast<char>(frames >> (8 * i));
    return bytes;
}

struct DamageCase {
    const char* name;
    // Takes the hand-built file by value, so each case damages its own copy.
    std::function<std::string(std::string)> damage; // the hand-built file in, the damaged out
    const char* fault;                              // a part of the message
};

class DamagedReplayTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedReplayTest, IsRefusedWithWhatIsWrong)
{
    Replay read;
    const std::string fault = DecodeReplay(GetParam().damage(HandBuilt()), &read);
    EXPECT_NE(fault.find(GetParam().fault), std::string::npos) << fault;
}

// None of these re-checks the file, so a case that gets a message other than the CRC's shows that
// check runs first: the format at byte 8 and the count at bytes 21 to 24 are judged before the
// CRC, while a changed rules byte at 9 is caught by it. A count of 3 over two frame bytes is too
// large, 1 too small; 216001 is one frame past the hour.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReplayTest,
    ::testing::Values(
        DamageCase{"Empty", [](std::string) { return std::string(); }, "empty"},
        DamageCase{"MagicCut", [](std::string b) { return b.substr(0, 5); }, "truncated"},
        DamageCase{"HeaderCut", [](std::string b) { return b.substr(0, 15); }, "truncated"},
        DamageCase{"CheckCut", [](std::string b) { return b.substr(0, b.size() - 1); },
                   "truncated"},
        DamageCase{"FrameCut", [](std::string b) { return b.erase(25, 1); }, "truncated"},
        DamageCase{"OtherMagic", [](std::string b) { return WithByte(b, 0, 'X'); },
                   "not a Rockjaw replay"},
        DamageCase{"Picture", [](std::string) { return std::string("BM\x36\x10\0\0", 6); },
                   "not a Rockjaw replay"},
        DamageCase{"Format3", [](std::string b) { return WithByte(b, 8, 3); }, "version 3"},
        DamageCase{"Format0", [](std::string b) { return WithByte(b, 8, 0); }, "version 0"},
        DamageCase{"CountTooLarge", [](std::string b) { return WithByte(b, 21, 3); },
                   "names 3 frames but holds 2"},
        DamageCase{"CountTooSmall", [](std::string b) { return WithByte(b, 21, 1); },
                   "names 1 frame but holds 2 bytes"},
        DamageCase{"CountPastTheLongest", [](std::string) { return NamingFrames(216001); },
                   "it names 216001 frames, more than the longest replay (216000, an hour)"},
        DamageCase{"CountHuge", [](std::string b) { return WithByte(b, 24, '\xFF'); },
                   "more than the longest replay"},
        DamageCase{"KeyFlipped", [](std::string b) { return WithByte(b, 26, 0x71); }, "CRC"},
        DamageCase{"SeedFlipped", [](std::string b) { return WithByte(b, 13, 0); }, "CRC"},
        DamageCase{"RulesFlipped", [](std::string b) { return WithByte(b, 9, 7); }, "CRC"},
        DamageCase{"CrcFlipped", [](std::string b) { return WithByte(b, b.size() - 1, '\x55'); },
                   "CRC"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// The program refuses a bad replay at once, with one line naming the file.
struct BadFileCase {
    const char* name;
    // make lays out whatever is to stand at the path; fault is a piece of ReadReplayFile's message
    // for it.
    std::function<void(const std::string&)> make; // makes the file at the path
    const char* fault;
};

class BadReplayFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadReplayFileTest, TheProgramSaysSoInOneLineWithStatusOne)
{
    GameFolder folder;
    const std::string path = folder.path + "/run.rjr";
    GetParam().make(path);
    Replay read;
    // ReadReplayFile's message must hold the fault, and each replay option must then print exactly
    // that message.
    EXPECT_NE(ReadReplayFile(path.c_str(), &read).find(GetParam().fault), std::string::npos);
    for (const char* option : {"--play", "--timedemo", "--verify"}) {
        // Ten seconds each; opening a FIFO for reading with no writer would block, which the
        // exited check catches.
        const ProcessResult run = RunProgram({ROCKJAW_BINARY, option, path}, folder.path, 10);
        ASSERT_TRUE(run.exited) << option << " waited on the file";
        EXPECT_EQ(run.status, 1) << option;
        // --play and --timedemo both say "play"; only --verify says "verify".
        const std::string use = option == std::string("--verify") ? "verify" : "play";
        EXPECT_EQ(run.errors, "rockjaw: cannot " + use + " \"" + path +
                                  "\": " + ReadReplayFile(path.c_str(), &read) + "\n")
            << option;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadReplayFileTest,
    ::testing::Values(BadFileCase{"Missing", [](const std::string&) {}, "No such file"},
                      BadFileCase{"Folder", [](const std::string& p) { mkdir(p.c_str(), 0755); },
                                  "Is a directory"},
                      BadFileCase{"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
                                  "not a regular file"},
                      BadFileCase{"Empty", [](const std::string& p) { WriteFile(p, ""); }, "empty"},
                      BadFileCase{
                          "Damaged",
                          [](const std::string& p) { WriteFile(p, WithByte(HandBuilt(), 26, 0)); },
                          "CRC"},
                      // A gigabyte, sparse: refused by its header, its frames never read.
                      BadFileCase{"BillionFrames",
                                  [](const std::string& p) {
                                      // 1000000029 is the 25-byte header, a billion frame bytes
                                      // and the 4-byte check, so the size agrees with the count
                                      // and only the count can refuse it; truncate extends the
                                      // file without writing those bytes.
                                      WriteFile(p, NamingFrames(1000000000));
                                      ASSERT_EQ(truncate(p.c_str(), 1000000029), 0);
                                  },
                                  "more than the longest replay"},
                      BadFileCase{"LongerThanAnyReplay",
                                  [](const std::string& p) {
                                      WriteFile(p, HandBuilt());
                                      // 300000 bytes is more than the 216000 frame bytes of the
                                      // longest replay with its header and check, so the size
                                      // alone refuses it.
                                      ASSERT_EQ(truncate(p.c_str(), 300000), 0);
                                  },
                                  "larger than the longest replay"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST(BadReplayFile, AnUnreadableFileSaysSo)
{
    // Root passes permission checks, so a mode of 0 would not stop its read.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    GameFolder folder;
    const std::string path = folder.path + "/run.rjr";
    WriteFile(path, HandBuilt());
    chmod(path.c_str(), 0);
    Replay read;
    // The message is the system's text for the failed open and nothing more.
    EXPECT_EQ(ReadReplayFile(path.c_str(), &read), "Permission denied");
}

// Polls every 5 ms on the steady clock, which clock changes cannot move, until the path exists or
// the deadline has passed.
bool AppearsWithin(const std::string& path, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RecordingEndTest : public ::testing::TestWithParam<int> {};

TEST_P(RecordingEndTest, TheSignalEndsTheGameAndTheRecordingIsWritten)
{
    GameFolder folder;
    const std::string mark = folder.path + "/.first-flip";
    const std::string errors = folder.path + "/.stderr";
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The preloaded probe is told where to make its mark at the first frame. ASAN_OPTIONS from the
    // test's environment are kept, with the link-order check off so that ASan, when linked in,
    // does not refuse a library preloaded ahead of its runtime.
    const pid_t child = StartProgram(
        {ROCKJAW_BINARY, "--record", "run.rjr"}, folder.path, errors,
        {std::string("LD_PRELOAD=") + ROCKJAW_FIRST_FLIP_PROBE, "ROCKJAW_FIRST_FLIP=" + mark,
         std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
    // The signal must come after the first frame so that there is a session to record.
    ASSERT_TRUE(AppearsWithin(mark, 20)) << "the first frame";
    kill(child, GetParam());
    const ProcessResult run = AwaitProgram(child, errors, 10);
    ASSERT_TRUE(run.exited);
    // The signal ends the program as a normal exit: status 0, nothing on stderr, and a readable
    // replay of at least one frame.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    Replay replay;
    ASSERT_EQ(ReadReplayFile((folder.path + "/run.rjr").c_str(), &replay), "");
    EXPECT_GE(replay.keys.size(), 1u);
    // The fresh folder has no high score, so the recording holds 0.
    EXPECT_EQ(replay.highScore, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordingEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // sigabbrev_np gives the name without "SIG", such as TERM, which
                             // serves as the test's name.
                             return std::string(sigabbrev_np(info.param));
                         });

// A place --record must not write: what is there, and a part of the one line
// that refuses it.
struct RecordPlace {
    const char* name;
    // Lays the place out in the folder; returns the path to give --record.
    std::function<std::string(std::vector<int>* heldOpen)> make;
    // A piece of the refusal line, looked for anywhere in it.
    const char* says;
    int whenRoot; // 1 only as root, 0 only as another user, -1 either
};

// Names the place in failure output instead of dumping its bytes.
void PrintTo(const RecordPlace& place, std::ostream* out)
{
    *out << place.name;
}

// Even root may not rename a file over an immutable one; the file system may
// not have the flag (false then).
bool SetImmutable(const std::string& path, bool immutable)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    // The comma expression changes flags only after the read succeeds and writes them back with
    // just the immutable bit changed; a failed open or either failed ioctl gives false, and the
    // descriptor is closed either way.
    const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                      ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0)
        close(fd);
    return set;
}

std::string Linked(const std::string& link, const std::string& target)
{
    // A relative target resolves against the link's own folder; a failure is reported, but the
    // path is returned anyway.
    EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    return link;
}

// clang-format off
const RecordPlace kRefusedPlaces[] = {
    {"NoSuchFolder", [](std::vector<int>*) { return std::string("/no/such/folder/run.rjr"); },
     "No such file or directory", -1},
    {"Folder", [](std::vector<int>*) { mkdir("taken.rjr", 0755); return std::string("taken.rjr"); },
     "it is a folder", -1},
    {"Fifo", [](std::vector<int>*) { mkfifo("run.fifo", 0644); return std::string("run.fifo"); },
     "it is a FIFO", -1},
    {"DeviceNode", [](std::vector<int>*) {
         // Making a device node needs root, which whenRoot 1 requires.
         EXPECT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
         return std::string("null");
     }, "it is a device", 1},
    {"LinkToAFifo", [](std::vector<int>*) { mkfifo("run.fifo", 0644); return Linked("run.rjr", "run.fifo"); },
     "it is a FIFO", -1},
    {"LinkToADevice", [](std::vector<int>*) { return Linked("run.rjr", "/dev/null"); }, "it is a device", -1},
    {"LinkToAFolder", [](std::vector<int>*) { mkdir("runs", 0755); return Linked("run.rjr", "runs"); },
     "it is a folder", -1},
    {"LinkLoop", [](std::vector<int>*) { return Linked("run.rjr", "run.rjr"); },
     "Too many levels of symbolic links", -1},
    {"PipeAsDevFd", [](std::vector<int>* heldOpen) {
         // Both ends of the pipe are held open until the test ends; the write end is named through
         // /dev/fd.
         int ends[2];
         EXPECT_EQ(pipe(ends), 0);
         heldOpen->assign(ends, ends + 2);
         return "/dev/fd/" + std::to_string(ends[1]);
     }, "it is a FIFO", -1},
    {"ImmutableFile", [](std::vector<int>*) {
         WriteFile("run.rjr", "an older run");
         // An empty path makes the test skip where the file system has no immutable flag.
         if (!SetImmutable("run.rjr", true))
             return std::string();
         return std::string("run.rjr");
     }, "Operation not permitted", 1},
    {"FolderClosedToThePlayer", [](std::vector<int>*) {
         // 0555 lets the user read and enter the folder but not create in it; root ignores that,
         // hence whenRoot 0.
         mkdir("closed", 0555);
         return std::string("closed/run.rjr");
     }, "Permission denied", 0},
};
// clang-format on

class RecordPlaceTest : public ::testing::TestWithParam<RecordPlace> {};

// What is at a path, and through its links: a place left as it was keeps both.
std::vector<long long> PlaceIdentity(const std::string& path)
{
    // Both zero-initialised, so a path that is missing before and after compares equal.
    struct stat own {
    }, named{};
    // lstat sees a link itself, stat what it leads to; their return codes are kept so that a path
    // appearing or vanishing shows as a change.
    const int owned = lstat(path.c_str(), &own);
    const int found = stat(path.c_str(), &named);
    return {owned, static_cast<long long>(own.st_ino),   own.st_mode,
            found, static_cast<long long>(named.st_ino), named.st_mode};
}

TEST_P(RecordPlaceTest, IsRefusedBeforeTheFirstFrameAndLeftAsItWas)
{
    const RecordPlace& place = GetParam();
    // whenRoot 1 runs only as root, 0 only as another user, and -1 always runs.
    if (place.whenRoot >= 0 && place.whenRoot != (geteuid() == 0))
        GTEST_SKIP() << (place.whenRoot ? "needs root for mknod" : "root may write anywhere");
    GameFolder folder;
    std::vector<int> heldOpen;
    const std::string path = place.make(&heldOpen);
    if (path.empty())
        GTEST_SKIP() << "this file system has no immutable files";
    const std::vector<long long> before = PlaceIdentity(path);
    ProcessResult run;
    // The refusal must come before the first frame, with status 1 and a single line that starts
    // with the path in quotes.
    EXPECT_FALSE(ReachesFirstFrame({ROCKJAW_BINARY, "--record", path}, folder.path, 20, &run))
        << "the whole session played before the recording is lost";
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("rockjaw: cannot record to \"" + path + "\": ", 0), 0u)
        << run.errors;
    EXPECT_NE(run.errors.find(place.says), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    // Neither the link nor what it names may be created, replaced or changed in kind.
    EXPECT_EQ(PlaceIdentity(path), before);
    for (const int fd : heldOpen)
        close(fd);
    // Undoes the two changes that would stop deletion, an unwritable folder and an immutable file;
    // both calls fail quietly where there is nothing to undo.
    chmod("closed", 0755);
    SetImmutable(path, false);
}

INSTANTIATE_TEST_SUITE_P(Places, RecordPlaceTest, ::testing::ValuesIn(kRefusedPlaces),
                         [](const ::testing::TestParamInfo<RecordPlace>& info) {
                             return std::string(info.param.name);
                         });

// The names in a folder but the test's own marks (".stderr", ".first-flip").
std::vector<std::string> FolderListing(const std::string& folder)
{
    // Names beginning with a dot are left out, so the test's own marks do not count; sorting makes
    // listings comparable whatever order the directory gives.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecordingEnd, ALinkIsWrittenThroughAtTheEndAndTheFileUntouchedBefore)
{
    GameFolder folder;
    mkdir("runs", 0755);
    WriteFile("runs/mine.rjr", "an older run");
    Linked("run.rjr", "runs/mine.rjr");
    // Listings taken before the run, to show later that nothing was left beside the link or its
    // target.
    const std::vector<std::string> runs = FolderListing("runs");
    const std::vector<std::string> here = FolderListing(".");
    const pid_t child = StartWatchedProgram({ROCKJAW_BINARY, "--record", "run.rjr"}, folder.path);
    ProcessResult run;
    ASSERT_TRUE(AwaitFirstFrame(child, folder.path, 20, &run)) << run.errors;
    // At the first frame the target still holds its old text: the start-up check wrote nothing.
    EXPECT_EQ(ReadFile("runs/mine.rjr"), "an older run") << "the start-up check changed nothing";
    EXPECT_EQ(FolderListing("runs"), runs) << "and left nothing beside it";
    EXPECT_EQ(FolderListing("."), here) << "nor beside the link";
    // SIGTERM ends the session, and only then is the replay written, through the link into its
    // target.
    kill(child, SIGTERM);
    run = AwaitProgram(child, folder.path + "/.stderr", 10);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.errors;
    struct stat link {};
    ASSERT_EQ(lstat("run.rjr", &link), 0);
    // The link itself must survive rather than be replaced by a regular file.
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays";
    Replay replay;
    EXPECT_EQ(ReadReplayFile("runs/mine.rjr", &replay), "") << "the file it names is the replay";
}

// replay is the expected mode, 0 when refused; file is the expected replayFile, empty when
// refused.
struct ReplayOptionCase {
    const char* name;
    std::vector<const char*> args;
    int replay;
    const char* file;
    const char* error; // a part of the refusal, or "" for none
};

class ReplayOptionsTest : public ::testing::TestWithParam<ReplayOptionCase> {};

TEST_P(ReplayOptionsTest, ReadsTheReplayOptions)
{
    std::vector<const char*> argv = {"rockjaw"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const Options options = ParseOptions(static_cast<int>(argv.size()), argv.data());
    if (GetParam().error[0] == '\0') {
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.replay, GetParam().replay);
        EXPECT_EQ(options.replayFile, GetParam().file);
    } else {
        EXPECT_NE(options.error.find(GetParam().error), std::string::npos) << options.error;
        EXPECT_NE(options.error.find("--help"), std::string::npos) << options.error;
        // A refused command line answers 2, as AnswerOptions does for any error.
        EXPECT_EQ(AnswerOptions(options), 2);
    }
}

// The file comes as the next word or after '='; an empty value after '=' counts as missing. Two
// replay modes together are refused whatever the pair, and a stray second word is quoted by name.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ReplayOptionsTest,
    ::testing::Values(
        ReplayOptionCase{"Record", {"--record", "a.rjr"}, kRecordReplay, "a.rjr", ""},
        ReplayOptionCase{"Play", {"--play=b.rjr"}, kPlayReplay, "b.rjr", ""},
        ReplayOptionCase{"Timedemo", {"--timedemo", "c"}, kTimeReplay, "c", ""},
        ReplayOptionCase{"Verify", {"--verify", "d"}, kVerifyReplay, "d", ""},
        ReplayOptionCase{
            "VerifyAndPlay", {"--verify", "a", "--play", "b"}, 0, "", "cannot be used together"},
        ReplayOptionCase{
            "RecordFullscreen", {"--fullscreen", "--record", "a"}, kRecordReplay, "a", ""},
        ReplayOptionCase{"RecordMissing", {"--record"}, 0, "", "'--record' needs a FILE"},
        ReplayOptionCase{"PlayMissing", {"--play"}, 0, "", "'--play' needs a FILE"},
        ReplayOptionCase{"TimedemoEmpty", {"--timedemo="}, 0, "", "'--timedemo' needs a FILE"},
        ReplayOptionCase{
            "TwoReplays", {"--record", "a", "--play", "b"}, 0, "", "cannot be used together"},
        ReplayOptionCase{"TwoFiles", {"--play", "a", "b"}, 0, "", "'b'"}),
    [](const ::testing::TestParamInfo<ReplayOptionCase>& info) { return info.param.name; });

TEST(TimedemoLine, SaysFramesTimeRateScoreAndHighScore)
{
    // The rate is frames over seconds, 3600 / 1.2 = 3000; the time has three decimals.
    EXPECT_EQ(TimedemoLine(3600, 1.2, 40, 55),
              "3600 frames in 1.200 s (3000 frames a second); score 40, high score 55");
    // Zero seconds gives a rate of 0, not a division by zero.
    EXPECT_EQ(TimedemoLine(0, 0, 0, -3),
              "0 frames in 0.000 s (0 frames a second); score 0, high score -3");
    // A count of 1 takes the singular, for the frames and for the rate alike.
    EXPECT_EQ(TimedemoLine(1, 1, 10, 10),
              "1 frame in 1.000 s (1 frame a second); score 10, high score 10");
}

// --verify's line, and the page's and the hall's: one of a kind is singular.
TEST(TallyLine, SaysEachCountInTheRightNumber)
{
    // RunTally's fields in order are frames, games, best game, score and high score, as the
    // expected lines read them.
    const struct {
        RunTally tally;
        const char* line;
    } kCases[] = {
        {{1, 1, 10, 0, 10}, "1 frame, 1 game, best game 10, score 0, high score 10"},
        {{300, 0, 0, 0, 0}, "300 frames, 0 games, best game 0, score 0, high score 0"},
        {{2, 2, 5, 5, 7}, "2 frames, 2 games, best game 5, score 5, high score 7"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(TallyLine(c.tally), c.line);
}

} // namespace
