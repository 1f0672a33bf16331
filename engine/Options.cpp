/*
 * Turns the command line into an Options value and answers the options that end the run before the
 * game starts. ParseOptions walks the arguments once and stops at the first refusal. AnswerOptions
 * then prints that refusal, the usage text or the version and returns an exit status, or returns
 * -1 when the game should go on. Every refusal goes through Refusal, so each one carries the
 * program name and the hint to try --help.
 */
#include "engine/Options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static std::string Refusal(const std::string& reason)
{
    return "rockjaw: " + reason + " (try 'rockjaw --help')";
}

static const std::string kScaleRange = "a whole number from 1 to " + std::to_string(kMaxScale);

// The scale the text names, or 0 when it names none in the range.
static int ScaleFrom(const char* text)
{
    // A leading digit is required because strtol alone would accept leading spaces and a sign: "
    // 2", "+2" and "-1" all give 0 here, while "03" gives 3.
    if (!std::isdigit(static_cast<unsigned char>(text[0])))
        return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The end check refuses trailing text such as "2x", and errno catches a value too large for
    // long; both give 0, just as an out-of-range scale does.
    if (*end != '\0' || errno != 0 || value < 1 || value > kMaxScale)
        return 0;
    return static_cast<int>(value);
}

static void ReadScale(const char* value, Options* options)
{
    // A null value means --scale was the last argument.
    if (!value) {
        options->error = Refusal("'--scale' needs " + kScaleRange);
        return;
    }
    // A bad value leaves scale at 0 alongside the error.
    options->scale = ScaleFrom(value);
    if (options->scale == 0)
        options->error = Refusal("bad scale '" + std::string(value) + "': it is " + kScaleRange);
}

Options ParseOptions(int argc, const char* const* argv)
{
    Options options;
    // Parsing stops at the first error, so later arguments are never looked at. For repeated
    // switches the last one wins, so "--fullscreen --window" leaves fullscreen at 0.
    for (int i = 1; i < argc && options.error.empty(); ++i) {
        const std::string argument = argv[i];
        // --scale takes the next argument whatever it is, so "--scale --help" is refused as a bad
        // scale. A lone "-" is not long enough to count as an option and is refused as an
        // unexpected argument.
        if (argument == "--help" || argument == "-h")
            options.help = 1;
        else if (argument == "--version")
            options.version = 1;
        else if (argument == "--fullscreen")
            options.fullscreen = 1;
        else if (argument == "--window")
            options.fullscreen = 0;
        else if (argument == "--scale")
            ReadScale(i + 1 < argc ? argv[++i] : nullptr, &options);
        else if (argument.rfind("--scale=", 0) == 0)
            ReadScale(argv[i] + std::strlen("--scale="), &options);
        else if (argument.size() > 1 && argument[0] == '-')
            options.error = Refusal("unknown option '" + argument + "'");
        else
            options.error = Refusal("unexpected argument '" + argument + "'");
    }
    return options;
}

std::string UsageText()
{
    const std::string scales = "N from 1 to " + std::to_string(kMaxScale);
    return "Usage: rockjaw [OPTION]...\n"
           "A small arcade game: slam the rows of boulder jaws shut on the enemy bugs.\n"
           "\n"
           "Options:\n"
           "  --fullscreen   start in fullscreen\n"
           "  --window       start in a window (the default)\n"
           "  --scale N      make the window N times as large as the field (" +
           scales +
           ");\n"
           "                 by default the largest that fits the screen;\n"
           "                 SDL12COMPAT_WINDOW_SCALING, when set, wins\n"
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
           "The high score is kept in GameEngine.dat in the game's folder when that\n"
           "folder is writable (a build or an unpacked copy); an installed game keeps it\n"
           "in $XDG_DATA_HOME/rockjaw/GameEngine.dat (~/.local/share/rockjaw/ when\n"
           "XDG_DATA_HOME is unset, empty or not an absolute path).\n";
}

int AnswerOptions(const Options& options)
{
    // A refusal wins over --help or --version set by earlier arguments, and help wins over
    // version. The final -1 tells the caller to start the game.
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("rockjaw " ROCKJAW_VERSION);
        return 0;
    }
    return -1;
}
