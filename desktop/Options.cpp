/*
 * Turns the command line into an Options value with getopt_long, stopping at the first word it
 * cannot accept and keeping one refusal line for it in `error`. Scale and replay values are
 * checked here, with messages that name the option and what it takes. AnswerOptions then prints
 * the refusal, the help or the version and gives the exit status, or -1 when none applies and the
 * game is to run. ParseOptions resets getopt's global state itself, so it may be called more than
 * once.
 */
#include "desktop/Options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every refusal carries the program's name and a pointer to the help, e.g. "rockjaw: unknown
// option '--x' (try 'rockjaw --help')".
static std::string Refusal(const std::string& reason)
{
    return "rockjaw: " + reason + " (try 'rockjaw --help')";
}

// Built from kMaxScale once, and shared by the bad-scale and the missing-scale messages so that
// both name the same range.
static const std::string kScaleRange = "a whole number from 1 to " + std::to_string(kMaxScale);

// The scale the text names, or 0 when it names none in the range.
static int ScaleFrom(const char* text)
{
    // strtol alone would take leading blanks and a sign; requiring a digit first refuses " 2",
    // "+3", "-1" and the empty string.
    if (!std::isdigit(static_cast<unsigned char>(text[0])))
        return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // `*end` refuses trailing text ("2x"), errno an overflowing number; "9" is above kMaxScale (8)
    // and gives 0, while "3" gives 3.
    if (*end != '\0' || errno != 0 || value < 1 || value > kMaxScale)
        return 0;
    return static_cast<int>(value);
}

static void ReadScale(const char* value, Options* options)
{
    options->scale = ScaleFrom(value);
    // A scale of 0 in Options means "fit the desktop", so a bad value must set the error as well,
    // or it would pass as that default.
    if (options->scale == 0)
        options->error = Refusal("bad scale '" + std::string(value) + "': it is " + kScaleRange);
}

// Codes from 256 up cannot clash with any short option's character; kHelp is 'h' so that -h and
// --help give the same code. On a missing value, glibc puts the option's code in optopt, which
// OptionFault reads.
enum OptionCode {
    kHelp = 'h',
    kVersion = 256,
    kFullscreen,
    kWindow,
    kScale,
    kRecord,
    kPlay,
    kTimedemo,
    kVerify
};

// The all-null entry ends the table; with a null flag pointer, getopt_long returns each entry's
// code.
static const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"window", no_argument, nullptr, kWindow},
    {"scale", required_argument, nullptr, kScale},
    {"record", required_argument, nullptr, kRecord},
    {"play", required_argument, nullptr, kPlay},
    {"timedemo", required_argument, nullptr, kTimedemo},
    {"verify", required_argument, nullptr, kVerify},
    {nullptr, 0, nullptr, 0},
};

// Any code that is not a replay option gives kNoReplay, which OptionFault uses to tell replay
// options from the rest.
static int ReplayModeOf(int code)
{
    switch (code) {
    case kRecord:
        return kRecordReplay;
    case kPlay:
        return kPlayReplay;
    case kTimedemo:
        return kTimeReplay;
    case kVerify:
        return kVerifyReplay;
    }
    return kNoReplay;
}

// Indexed by ReplayMode, so the names must follow the enum's order; kNoReplay (0) names nothing.
static std::string ReplayOptionName(int mode)
{
    static const char* const kNames[] = {"", "--record", "--play", "--timedemo", "--verify"};
    return kNames[mode];
}

// One replay a session: it records, or plays back.
static void ReadReplay(int mode, const char* file, Options* options)
{
    // The option given first is named first: "--record a --play b" refuses "'--record' and
    // '--play' cannot be used together".
    if (options->replay != kNoReplay) {
        options->error = Refusal("'" + ReplayOptionName(options->replay) + "' and '" +
                                 ReplayOptionName(mode) + "' cannot be used together");
        return;
    }
    // "--record=" and "--record ''" get an empty value, which getopt_long accepts; it is refused
    // here.
    if (file[0] == '\0') {
        options->error = Refusal("'" + ReplayOptionName(mode) + "' needs a FILE");
        return;
    }
    options->replay = mode;
    options->replayFile = file;
}

// What getopt_long stopped on: an unknown or ambiguous option, a value given
// to an option that takes none, or an option that lacks its value.
static std::string OptionFault(int code, const char* argument)
{
    // ':' comes back only because the option string puts ':' after '+'; without it, a missing
    // value would also be reported as '?'.
    if (code == ':' && optopt == kScale)
        return Refusal("'--scale' needs " + kScaleRange);
    if (code == ':' && ReplayModeOf(optopt) != kNoReplay)
        return Refusal("'" + ReplayOptionName(ReplayModeOf(optopt)) + "' needs a FILE");
    // A long option is quoted as the whole word, its value included ("--help=1"); a short one is
    // rebuilt from optopt, since its word may hold several.
    const bool isLong = std::strncmp(argument, "--", 2) == 0;
    const std::string named = isLong ? argument : std::string("-") + static_cast<char>(optopt);
    return Refusal("unknown option '" + named + "'");
}

// --fullscreen and --window each overwrite `fullscreen`, so the last one given wins; either one
// marks screenChosen.
static void ReadOption(int code, Options* options)
{
    switch (code) {
    case kHelp:
        options->help = 1;
        break;
    case kVersion:
        options->version = 1;
        break;
    case kFullscreen:
        options->fullscreen = 1;
        options->screenChosen = 1;
        break;
    case kWindow:
        options->fullscreen = 0;
        options->screenChosen = 1;
        break;
    case kScale:
        ReadScale(optarg, options);
        break;
    case kRecord:
    case kPlay:
    case kTimedemo:
    case kVerify:
        ReadReplay(ReplayModeOf(code), optarg, options);
        break;
    }
}

// The loop ends at the first error, so later words are never examined and the first fault is the
// one reported.
Options ParseOptions(int argc, const char* const* argv)
{
    Options options;
    // getopt_long's parameter is char* const*; the leading '+' keeps it from permuting argv.
    char* const* arguments = const_cast<char* const*>(argv);
    // glibc takes 0, unlike 1, as a full reset, its position inside a cluster of short options
    // included.
    optind = 0; // a fresh scan for each call
    opterr = 0; // the game words its own refusal
    // '+' stops at the first word that is not an option, ':' tells a missing value apart.
    int code;
    while (options.error.empty() &&
           (code = getopt_long(argc, arguments, "+:h", kLongOptions, nullptr)) != -1) {
        if (code == '?' || code == ':')
            options.error = OptionFault(code, argv[optind - 1]);
        else
            ReadOption(code, &options);
    }
    // Since scanning stops at the first word that is not an option, "rockjaw --scale 2 foo" and
    // "rockjaw -- x" refuse "foo" and "x".
    if (options.error.empty() && optind < argc)
        options.error = Refusal("unexpected argument '" + std::string(argv[optind]) + "'");
    return options;
}

std::string UsageText()
{
    // Built from kMaxScale, like the check in ScaleFrom, so the help never disagrees with what is
    // accepted.
    const std::string scales = "N from 1 to " + std::to_string(kMaxScale);
    return "Usage: rockjaw [OPTION]...\n"
           "A small arcade game: slam the rows of boulder jaws shut on the enemy bugs.\n"
           "\n"
           "Options:\n"
           "  --fullscreen   start in fullscreen, this time\n"
           "  --window       start in a window, this time\n"
           "  --scale N      make the window N times as large as the field (" +
           scales +
           ");\n"
           "                 kept for the next runs; never larger than the screen;\n"
           "                 by default the largest that fits it;\n"
           "                 SDL12COMPAT_WINDOW_SCALING, when set, wins\n"
           "  --record FILE  play, and keep every frame's keys in FILE when the game ends\n"
           "  --play FILE    show the session recorded in FILE, at its own speed; its\n"
           "                 keys below hold, step, jump, speed and take it over\n"
           "  --timedemo FILE\n"
           "                 replay FILE as fast as possible, then print the frames a\n"
           "                 second, the final score and the high score\n"
           "  --verify FILE  play FILE again without drawing, as fast as possible, and\n"
           "                 print its frames, games, best game's score, final score\n"
           "                 and high score, and the rate\n"
           "  --help         show this help and quit\n"
           "  --version      show the version and quit\n"
           "\n"
           "Keys:\n"
           "  Enter            start a game (on the title and the game-over screen)\n"
           "  Arrow keys       move your bug\n"
           "  Q, A, Z          slam the top, middle, bottom row of jaws\n"
           "  P, Pause         pause and resume the game\n"
           "  M                sound off and on\n"
           "  F11, Alt+Enter   fullscreen and back\n"
           "  Esc              quit\n"
           "\n"
           "Pad:\n"
           "  Start                    start a game; pause and resume it\n"
           "  D-pad, left stick        move your bug\n"
           "  North; West, East; South slam the top, middle, bottom row\n"
           "                           (Y; X, B; A on an Xbox pad)\n"
           "  Back + left shoulder     sound off and on\n"
           "  Back + right shoulder    fullscreen and back\n"
           "  Back held, then Start    quit\n"
           "Unplugging the pad during a game pauses it.\n"
           "\n"
           "Watching a replay (--play):\n"
           "  Space, K         hold the replay on its frame, and go on (P still pauses\n"
           "                   the game in play, dimmed)\n"
           "  .                step one frame (holds the replay)\n"
           "  J, L             jump 10 s back, on\n"
           "  -, + (or =)      slower, faster: 1/4x, 1/2x, 1x, 2x, 4x, 8x\n"
           "  T                take over: your keys play on from the frame shown, a\n"
           "                   practice game that is never kept as a high score\n"
           "\n"
           "Fullscreen, the sound and a scale given with --scale are kept in\n"
           "$XDG_CONFIG_HOME/rockjaw/settings.conf (~/.config/rockjaw/ when\n"
           "XDG_CONFIG_HOME is unset, empty or not an absolute path), saved when you\n"
           "change them; --fullscreen and --window count for one run. Its lines:\n"
           "  fullscreen = yes|no   sound = on|off   scale = 1..8|fit\n"
           "  key-up, key-down, key-left, key-right, key-top-row, key-middle-row,\n"
           "  key-bottom-row, key-pause, key-mute = an SDL key name (q, up, left shift)\n"
           "A line the game does not understand is named and skipped; a save changes\n"
           "only its own value, and keeps the rest of the file as you wrote it.\n"
           "\n"
           "The high score is kept in GameEngine.dat in the game's folder when that\n"
           "folder is writable (a build or an unpacked copy); an installed game keeps it\n"
           "in $XDG_DATA_HOME/rockjaw/GameEngine.dat (~/.local/share/rockjaw/ when\n"
           "XDG_DATA_HOME is unset, empty or not an absolute path). Beside that file,\n"
           "best.rjr holds the replay of the session that made the high score:\n"
           "rockjaw --play ~/.local/share/rockjaw/best.rjr (or best.rjr in the game's\n"
           "folder) shows it. A session played with --play, --timedemo or --verify keeps\n"
           "nothing.\n";
}

// What --help and --version wrote must have reached standard output: a full
// disk or a closed pipe is a failure, said on standard error, as GNU programs do.
static int OutputStatus()
{
    // The flush sends the buffered text now, so a failed write is found before exit; ferror also
    // catches a failure in an earlier write.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "rockjaw: write error: %s\n", std::strerror(errno));
    return 1;
}

// The error is checked first: in "--help --bogus" both are recorded, and the refusal with status 2
// wins over the help.
int AnswerOptions(const Options& options)
{
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return OutputStatus();
    }
    if (options.version) {
        std::puts("rockjaw " ROCKJAW_VERSION);
        return OutputStatus();
    }
    // None of the three applies, so the caller goes on to play.
    return -1;
}
