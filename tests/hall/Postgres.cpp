/*
 * Runs a throwaway PostgreSQL cluster for the tests. Start first clears what killed runs left,
 * then makes a folder named after this process's id and, under root, hands it to a
 * ThrowAwayAccount. It runs initdb and then Restart, which starts a server reachable only through
 * a socket in that folder. Every server command goes through Run, which prefixes setpriv when
 * there is an account and appends all output to commands.log. NewDatabase numbers databases hall1,
 * hall2, … and returns a libpq address pointing at the socket folder, and the destructor stops the
 * server and deletes the folder.
 */
#include "Postgres.h"

#include "HallProcess.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

static const char kBin[] = "/usr/lib/postgresql/15/bin/";
static const char kFolderPrefix[] = "rockjaw-hall-pg-";

// True only for a real id whose process no longer exists; EPERM means the process lives, so its
// folder is kept.
static bool Gone(pid_t owner)
{
    return owner > 0 && kill(owner, 0) != 0 && errno == ESRCH;
}

// What a run killed before its end left: its server (the postmaster's id is
// the first line of postmaster.pid) and its folder; its account goes when the
// next is made.
static void RemoveLeftOvers()
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
        const std::string name = entry.path().filename();
        // The folder's suffix is the id of the run that made it, e.g. rockjaw-hall-pg-4321 gives
        // 4321. A suffix that is not a number reads as 0, which Gone rejects, and a live run's
        // cluster is left alone.
        if (name.rfind(kFolderPrefix, 0) != 0 ||
            !Gone(std::atoi(name.c_str() + sizeof kFolderPrefix - 1)))
            continue;
        std::ifstream pidFile(entry.path() / "data" / "postmaster.pid");
        pid_t server = 0;
        if (pidFile >> server && server > 0)
            kill(server, SIGKILL);
        fs::remove_all(entry.path(), ignored);
    }
}

PostgresServer::~PostgresServer()
{
    Stop();
    std::error_code ignored;
    if (!folder.empty())
        fs::remove_all(folder, ignored);
}

bool PostgresServer::Run(const std::string& command) const
{
    const std::string as = !account ? ""
                                    : "setpriv --reuid " + account->name + " --regid " +
                                          account->name + " --init-groups -- ";
    // Success is a zero exit status from the shell; the log is what Start's error messages point
    // at.
    return std::system((as + command + " >>" + folder + "/commands.log 2>&1").c_str()) == 0;
}

std::string PostgresServer::Start(bool durable)
{
    this->durable = durable;
    RemoveLeftOvers();
    folder = (fs::temp_directory_path() / (kFolderPrefix + std::to_string(getpid()))).string();
    fs::create_directories(folder);
    // Under root the cluster belongs to the throwaway account, so the folder must be the account's
    // before initdb writes into it.
    if (geteuid() == 0) {
        account = std::make_unique<ThrowAwayAccount>();
        if (!account->made)
            return "cannot make the account " + account->name;
        if (chown(folder.c_str(), account->uid, account->gid) != 0)
            return "cannot give " + folder + " to " + account->name;
    }
    fs::permissions(folder, fs::perms::owner_all);
    if (!Run(std::string(kBin) +
             "initdb --auth=trust --username=hall --no-sync --no-instructions "
             "--encoding=UTF8 --locale=C.UTF-8 -D " +
             folder + "/data"))
        return "initdb failed (" + folder + "/commands.log)";
    if (!Restart())
        return "the server did not start (" + folder + "/server.log)";
    return "";
}

bool PostgresServer::Restart()
{
    // No TCP at all: a socket in the folder.
    running = Run(std::string(kBin) + "pg_ctl -D " + folder + "/data -l " + folder +
                  "/server.log -w -o \"-k " + folder + " -c listen_addresses=''" +
                  (durable ? "" : " -c fsync=off") + "\" start");
    return running;
}

bool PostgresServer::Stop()
{
    if (!running)
        return true;
    // running stays true when stop fails, so a later Stop or the destructor tries again.
    running = !Run(std::string(kBin) + "pg_ctl -D " + folder + "/data -m fast -w stop");
    return !running;
}

bool PostgresServer::Signal(int signal) const
{
    std::ifstream pidFile(folder + "/data/postmaster.pid");
    pid_t server = 0;
    if (!(pidFile >> server) || server <= 0)
        return false;
    // Every process is signalled even after one kill fails; the result is true only when all of
    // them succeeded.
    bool all = kill(server, signal) == 0;
    for (const pid_t child : ChildrenOf(server))
        all = kill(child, signal) == 0 && all;
    return all;
}

std::string PostgresServer::NewDatabase()
{
    const std::string name = "hall" + std::to_string(++databases);
    if (!Run(std::string(kBin) + "createdb -h " + folder + " -U hall " + name))
        return "";
    return "postgresql:///" + name + "?host=" + folder + "&user=hall";
}
