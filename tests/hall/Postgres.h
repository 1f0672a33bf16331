#ifndef ROCKJAW_TESTS_HALL_POSTGRES_H
#define ROCKJAW_TESTS_HALL_POSTGRES_H

#include <memory>
#include <string>

#include "support/Accounts.h"

// A PostgreSQL 15 server of the test's own: a fresh cluster in a temporary
// folder, run as an unprivileged account when the test runs as root (named
// rockjaw-test-PID, removed at the end; one left by a killed run goes at the
// next), listening on a unix socket in that folder only.
class PostgresServer {
public:
    PostgresServer() = default;
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    ~PostgresServer();

    // Makes the cluster and starts it; "" or what went wrong. Not durable, it
    // skips flushing to disk: the tests lose the hall, never the machine.
    std::string Start(bool durable = false);
    // Stops it (fast: open connections are ended) and starts it again.
    bool Stop();
    bool Restart();
    // Sends the signal to the server and each of its processes: SIGSTOP
    // leaves it unanswering as a hung machine would, SIGCONT wakes it.
    bool Signal(int signal) const;
    // A new, empty database; its libpq address for the hall, or "".
    std::string NewDatabase();

private:
    bool Run(const std::string& command) const;

    std::string folder;
    std::unique_ptr<ThrowAwayAccount> account; // none when the test is not root
    bool running = false;
    bool durable = false;
    int databases = 0;
};

#endif
