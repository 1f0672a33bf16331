// rockjaw-hall: the hall of fame's server. The process entry: the command
// line, the storage, the server, and a clean stop on SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "hall/Checkers.h"
#include "hall/Config.h"
#include "hall/Days.h"
#include "hall/Handlers.h"
#include "hall/Limits.h"
#include "hall/PostgresStorage.h"
#include "hall/Server.h"
#include "hall/SqliteStorage.h"

static int Fail(const std::string& why)
{
    std::fprintf(stderr, "rockjaw-hall: %s\n", why.c_str());
    return 1;
}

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

    Hall hall;
    hall.now = Now;
    const std::string fault = config.database.empty()
                                  ? OpenSqliteStorage(config.data, &hall.storage)
                                  : OpenPostgresStorage(config.database, &hall.storage);
    if (!fault.empty())
        return Fail(fault);

    RateLimits limits;
    limits.requestsAMinute = config.requestsAMinute;
    limits.submissionsAMinute = config.submissionsAMinute;
    httplib::Server server;
    SetUpServer(server, hall, limits, config);
    const int port = BindServer(server, config);
    if (port < 0)
        return Fail("cannot listen on " + config.listen + " port " + std::to_string(config.port));

    std::thread stopper([&server, stopping] {
        int signalNumber = 0;
        sigwait(&stopping, &signalNumber);
        server.stop();
    });
    const std::string host =
        config.listen.find(':') == std::string::npos ? config.listen : "[" + config.listen + "]";
    std::printf("rockjaw-hall: serving http://%s:%d/ (%s)\n", host.c_str(), port,
                config.database.empty() ? ("SQLite in " + config.data).c_str() : "PostgreSQL");
    std::fflush(stdout);
    const bool served = server.listen_after_bind();
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return served ? 0 : Fail("the server stopped listening");
}
