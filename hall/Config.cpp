/*
 * Turns the command line and the environment into a Config. ReadConfig takes the database address
 * from ROCKJAW_HALL_DATABASE first, then walks the options with getopt_long, checks each numeric
 * one against its range with ReadNumber, and stops at the first error it records. After the
 * options, a leftover word is an error. When neither a data folder nor a database was given, the
 * folder falls back to the XDG or home location. HelpText is the usage text printed for --help.
 */
#include "hall/Config.h"

#include "hall/Limits.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

// Long-only options take codes from 256 up, above any single character, so they never clash with
// the short option 'h'. getopt_long returns these codes, and the switch below dispatches on them.
enum OptionCode {
    kHelp = 'h',
    kVersion = 256,
    kListen,
    kPort,
    kData,
    kDatabase,
    kWeb,
    kTrustProxy,
    kConnections,
    kConnectionsPerAddress,
    kClientSeconds,
    kRequests,
    kSubmissions,
    kFrames,
    kCheckers,
    kMetricsFrom
};

// getopt_long reads this table until it reaches the all-null entry at its end. Each entry maps an
// option's name to its OptionCode and says whether it needs a value.
static const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"listen", required_argument, nullptr, kListen},
    {"port", required_argument, nullptr, kPort},
    {"data", required_argument, nullptr, kData},
    {"database", required_argument, nullptr, kDatabase},
    {"web", required_argument, nullptr, kWeb},
    {"trust-proxy", no_argument, nullptr, kTrustProxy},
    {"connections", required_argument, nullptr, kConnections},
    {"connections-per-address", required_argument, nullptr, kConnectionsPerAddress},
    {"client-seconds", required_argument, nullptr, kClientSeconds},
    {"requests-a-minute", required_argument, nullptr, kRequests},
    {"submissions-a-minute", required_argument, nullptr, kSubmissions},
    {"frames-a-minute", required_argument, nullptr, kFrames},
    {"checkers", required_argument, nullptr, kCheckers},
    {"metrics-from", required_argument, nullptr, kMetricsFrom},
    {nullptr, 0, nullptr, 0},
};

// A whole number from `least` to `most`, or says which option wants one.
static void ReadNumber(const char* option, const char* text, int least, int most, int* value,
                       std::string* error)
{
    char* end = nullptr;
    // strtol sets errno only on overflow and never clears it, so a value left from an earlier call
    // would make a good number fail.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // Each of these cases refuses: empty text; trailing characters, as in "80x", where end stops
    // at 'x'; overflow; and a number out of range. For example, "0" for --connections fails
    // because its least is 1. On refusal, *value keeps its default.
    if (*text == '\0' || *end != '\0' || errno != 0 || number < least || number > most) {
        *error = std::string("--") + option + " is a whole number from " + std::to_string(least) +
                 " to " + std::to_string(most) + ", not '" + text + "'";
        return;
    }
    *value = static_cast<int>(number);
}

// $XDG_DATA_HOME/rockjaw-hall, else ~/.local/share/rockjaw-hall.
static std::string DefaultDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute path is used: a relative or empty XDG_DATA_HOME falls through to HOME.
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/rockjaw-hall";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/rockjaw-hall";
    // Empty when neither variable is an absolute path; ReadConfig turns that into an error naming
    // the ways to give a folder.
    return "";
}

Config ReadConfig(int argc, char** argv)
{
    Config config;
    // The environment is read before the options, so a --database on the command line, read later,
    // overrides it.
    if (const char* database = std::getenv("ROCKJAW_HALL_DATABASE"))
        config.database = database;
    // Setting optind to 0 makes getopt_long start its scan afresh from argv[1], so each call of
    // ReadConfig parses its own arguments.
    optind = 0;
    // getopt_long's own messages are silenced: every problem is reported once, through
    // config.error.
    opterr = 0;
    int code;
    // The loop ends at the first error, so the message names the first bad option and later
    // options are left unread.
    while (config.error.empty() &&
           (code = getopt_long(argc, argv, ":h", kLongOptions, nullptr)) != -1) {
        switch (code) {
        case kHelp:
            config.help = true;
            break;
        case kVersion:
            config.version = true;
            break;
        case kListen:
            config.listen = optarg;
            break;
        case kPort:
            ReadNumber("port", optarg, 0, 65535, &config.port, &config.error);
            break;
        case kData:
            config.data = optarg;
            break;
        case kDatabase:
            config.database = optarg;
            break;
        case kWeb:
            config.web = optarg;
            break;
        case kTrustProxy:
            config.trustProxy = true;
            break;
        case kConnections:
            ReadNumber("connections", optarg, 1, 1000000, &config.connections, &config.error);
            break;
        case kConnectionsPerAddress:
            ReadNumber("connections-per-address", optarg, 1, 1000000, &config.connectionsPerAddress,
                       &config.error);
            break;
        case kClientSeconds:
            ReadNumber("client-seconds", optarg, 1, 3600, &config.clientSeconds, &config.error);
            break;
        case kRequests:
            ReadNumber("requests-a-minute", optarg, 1, 100000000, &config.requestsAMinute,
                       &config.error);
            break;
        case kSubmissions:
            ReadNumber("submissions-a-minute", optarg, 1, 100000000, &config.submissionsAMinute,
                       &config.error);
            break;
        case kFrames:
            ReadNumber("frames-a-minute", optarg, 1, 2000000000, &config.framesAMinute,
                       &config.error);
            break;
        case kCheckers:
            ReadNumber("checkers", optarg, 0, 256, &config.checkers, &config.error);
            break;
        case kMetricsFrom:
            // The network is checked with CheckNetwork. It is then appended after the loopback
            // defaults, so those stay allowed. A bad value's error ends the loop.
            config.error = CheckNetwork(optarg);
            if (!config.error.empty())
                config.error = "--metrics-from: " + config.error;
            config.metricsFrom.push_back(optarg);
            break;
        case ':':
            // argv[optind - 1] is the option just read, the one left without its value.
            config.error = std::string(argv[optind - 1]) + " needs a value";
            break;
        default:
            config.error = std::string("unknown option '") + argv[optind - 1] + "'";
        }
    }
    // Any word left after the options, such as a stray "serve", is refused rather than ignored.
    if (config.error.empty() && optind < argc)
        config.error = std::string("unexpected argument '") + argv[optind] + "'";
    // The default folder is used only when no database came from either the option or the
    // environment, so a PostgreSQL setup needs no data folder.
    if (config.error.empty() && config.data.empty() && config.database.empty()) {
        config.data = DefaultDataFolder();
        if (config.data.empty())
            config.error = "no data folder: give --data DIR, or set XDG_DATA_HOME or HOME";
    }
    return config;
}

std::string HelpText()
{
    return "Usage: rockjaw-hall [OPTION]...\n"
           "The hall of fame of Rockjaw: an HTTP server that proves every submitted run by\n"
           "playing it again by the game's rules, and ranks the best game of each.\n"
           "\n"
           "  --listen ADDR     listen on this address (127.0.0.1)\n"
           "  --port N          on this port (8080; 0 picks a free one)\n"
           "  --data DIR        keep the runs in an SQLite database in DIR\n"
           "                    ($XDG_DATA_HOME/rockjaw-hall, else ~/.local/share/rockjaw-hall)\n"
           "  --database URL    keep them in PostgreSQL instead (postgresql://USER@HOST/DB);\n"
           "                    also read from ROCKJAW_HALL_DATABASE\n"
           "  --web DIR         serve the browser build published in DIR (build-web/publish)\n"
           "                    under /play/\n"
           "  --trust-proxy     take the client's address from X-Forwarded-For (behind a\n"
           "                    reverse proxy only)\n"
           "  --connections N   connections open at once (16384, and at most what the\n"
           "                    system's open-file limit leaves)\n"
           "  --connections-per-address N  of them from one client address (128)\n"
           "  --client-seconds N  time a client has to send a request's head (10), and\n"
           "                    twice that for its body\n"
           "  --requests-a-minute N     requests each client address may make (600)\n"
           "  --submissions-a-minute N  runs each client address may submit (30)\n"
           "  --frames-a-minute N       frames of runs proved for each address (432000)\n"
           "  --checkers N      processes that prove runs (0, the default: one a core)\n"
           "  --metrics-from NET  answer GET /metrics from this address or ADDR/BITS too\n"
           "                    (the loopback always; may be given again)\n"
           "  --help, --version\n"
           "\n"
           "The API: POST /api/runs?name=NAME[&token=T] with a replay file's bytes;\n"
           "GET /api/runs/ID, /api/runs/ID.rjr; DELETE /api/runs/ID?key=K;\n"
           "GET /api/tables/all, /api/tables/today, /api/tables/YYYY-MM-DD (offset, limit);\n"
           "GET /api/today; GET /healthz; GET /metrics (Prometheus' text format).\n"
           "Live runs: GET /api/live, /api/live/ID; POST /api/live/rooms; GET\n"
           "/api/live/rooms/ROOM; WebSockets /api/live/play, /api/live/ID/watch,\n"
           "/api/live/rooms/ROOM/watch.\n";
}
