// rockjaw-hall: the hall of fame's server. The process entry: the command
// line, the storage, the server, and a clean stop on SIGTERM or SIGINT.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "hall/Checkers.h"
#include "hall/Config.h"
#include "hall/Days.h"
#include "hall/Handlers.h"
#include "hall/PostgresLive.h"
#include "hall/Server.h"
#include "hall/Storage.h"

namespace {

// Threads for the database's work, one for each of its connections; work
// queued for them beyond this is refused as busy.
const size_t kDatabaseThreads = 4;
const size_t kMostQueuedWork = 256;
// Proved runs waiting to be kept, at most.
const size_t kMostRunsToKeep = 256;
// Reads are answered from memory for this long.
const std::chrono::milliseconds kReadsKept(1000);
// Descriptors kept from the clients: the database, the game's files, the
// checkers' pipes.
const int kDescriptorsKept = 256;

int Fail(const std::string& why)
{
    std::fprintf(stderr, "rockjaw-hall: %s\n", why.c_str());
    return 1;
}

// As many open files as the system lets this process have: each connection
// is one. The connections allowed stay within what that leaves.
int MostConnections(int wanted)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return wanted;
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur == RLIM_INFINITY)
        return wanted;
    return static_cast<int>(
        std::max<rlim_t>(1, std::min<rlim_t>(wanted, files.rlim_cur - kDescriptorsKept)));
}

std::string OpenConfiguredStorage(const Config& config, Storage* storage, Metrics* metrics)
{
    return config.database.empty() ? OpenSqliteStorage(config.data, storage, metrics)
                                   : OpenPostgresStorage(config.database, storage, metrics);
}

} // namespace

int main(int argc, char** argv)
{
    // One of the hall's checker processes, started by the hall itself.
    if (argc == 2 && std::strcmp(argv[1], "--checker") == 0)
        return RunChecker();
    const Config config = ReadConfig(argc, argv);
    if (!config.error.empty())
        return Fail(config.error + " (try 'rockjaw-hall --help')");
    if (config.help || config.version) {
        const std::string text =
            config.help ? HelpText() : std::string("rockjaw-hall ") + ROCKJAW_VERSION + "\n";
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }

    // The stopping signals go to one thread that stops the server; every
    // other thread, made after this, leaves them to it. A peer gone mid-answer
    // is an error of that send, not the end of the hall.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Whatever the hall writes holds its secret or its runs: its own alone.
    umask(077);

    Hall hall;
    hall.now = Now;
    Metrics metrics;
    const std::string fault = OpenConfiguredStorage(config, &hall.storage, &metrics);
    if (!fault.empty())
        return Fail(fault);
    WebFiles game;
    if (!config.web.empty()) {
        const std::string notGame = game.Open(config.web);
        if (!notGame.empty())
            return Fail(notGame);
        hall.servesGame = true;
    }

    Checkers checkers;
    CheckersSetUp checking;
    checking.checkers = static_cast<size_t>(config.checkers);
    const std::string noCheckers = checkers.Start(checking);
    if (!noCheckers.empty())
        return Fail(noCheckers);

    RateLimits limits;
    limits.requestsAMinute = config.requestsAMinute;
    limits.submissionsAMinute = config.submissionsAMinute;
    limits.framesAMinute = config.framesAMinute;
    Workers workers(kDatabaseThreads, kMostQueuedWork);
    Keeper keeper(hall.storage, kMostRunsToKeep);
    ReadCache reads(kReadsKept);
    Health health(hall.storage);
    LiveHub live;
    PostgresLive shared;
    if (!config.database.empty()) {
        const std::string unshared = shared.Start(config.database, live);
        if (!unshared.empty())
            return Fail(unshared);
    }
    Front front{hall,
                limits,
                workers,
                checkers,
                keeper,
                reads,
                health,
                live,
                hall.servesGame ? &game : nullptr,
                metrics,
                config.metricsFrom};
    ConnectionLimits connections;
    connections.most = MostConnections(config.connections);
    connections.perAddress = config.connectionsPerAddress;
    connections.trustProxy = config.trustProxy;
    connections.clientSeconds = config.clientSeconds;
    Server server(front, connections);
    std::string why;
    const int port = server.Listen(config.listen, config.port, &why);
    if (port < 0)
        return Fail("cannot listen on " + config.listen + " port " + std::to_string(config.port) +
                    ": " + why);

    std::thread stopper([&server, stopping] {
        int signalNumber = 0;
        sigwait(&stopping, &signalNumber);
        server.Stop();
    });
    const std::string host =
        config.listen.find(':') == std::string::npos ? config.listen : "[" + config.listen + "]";
    std::printf("rockjaw-hall: serving http://%s:%d/ (%s)\n", host.c_str(), port,
                config.database.empty() ? ("SQLite in " + config.data).c_str() : "PostgreSQL");
    std::fflush(stdout);
    server.Run(static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    // What the checkers, the keeper and the workers still hold is finished
    // before the connections it answers go with the server: a run proved is
    // kept.
    checkers.Stop();
    keeper.Finish();
    workers.Finish();
    pthread_kill(stopper.native_handle(), SIGTERM); // when it still waits
    stopper.join();
    return 0;
}
