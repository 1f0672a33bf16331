/*
 * Starts a private Xvfb child on the lowest display number from 60 to 99 that has no lock file,
 * waits for its socket, and records the display it took. Each failed server is killed and reaped
 * before the next number is tried. It also forks busy-looping children to keep cores loaded.
 * StartXvfb forks and execs, and AwaitSocket polls both the child and its socket path. The XServer
 * constructor drives those two in a loop, and both destructors signal and then wait for their
 * children, so no process is left behind.
 */
#include "support/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

static const int kFirstDisplay = 60;
static const int kLastDisplay = 99;
// Time allowed for each candidate display before its server is given up on.
static const std::chrono::seconds kServerStart(10);

static bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

static pid_t StartXvfb(int number, int width, int height, const std::vector<std::string>& extra)
{
    const std::string display = ":" + std::to_string(number);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t child = fork();
    if (child == 0) {
        // The server's own output goes to /dev/null instead of mixing with the test log.
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(nothing, 2);
        std::vector<std::string> words = {"Xvfb", display,     "-screen", "0",
                                          screen, "-nolisten", "tcp"};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        // execvp wants writable char pointers; words stays alive until the exec replaces the
        // process.
        for (std::string& word : words)
            args.push_back(&word[0]);
        args.push_back(nullptr);
        execvp("Xvfb", args.data());
        // Reached only if exec failed, for example with no Xvfb installed. _exit skips the exit
        // handlers the child inherited through fork, and 127 is the shell's status for a command
        // not found.
        _exit(127);
    }
    return child;
}

// True once the server listens; false when it ended (another took the display).
static bool AwaitSocket(pid_t server, int number)
{
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const auto deadline = std::chrono::steady_clock::now() + kServerStart;
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG reaps an exited server without blocking; an ended server means this display is
        // lost.
        if (waitpid(server, nullptr, WNOHANG) == server)
            return false;
        if (Exists(socket))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// For the suite's check that no server leaves its lock file.
static void NoteDisplay(int number)
{
    // An unset or empty variable means no list is kept.
    const char* list = std::getenv("ROCKJAW_X_DISPLAYS");
    if (!list || !*list)
        return;
    if (FILE* file = std::fopen(list, "a")) {
        std::fprintf(file, "%d\n", number);
        std::fclose(file);
    }
}

XServer::XServer(int width, int height, const std::vector<std::string>& extra)
{
    // Stops at the first display that came up. If every number fails, display stays empty and
    // server is -1.
    for (int number = kFirstDisplay; number <= kLastDisplay && display.empty(); ++number) {
        if (Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        server = StartXvfb(number, width, height, extra);
        if (AwaitSocket(server, number)) {
            display = ":" + std::to_string(number);
            NoteDisplay(number);
            return;
        }
        // Reached both when the server ended and when it timed out, so it is signalled anyway and
        // always reaped.
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        // Marks that nothing is running, so the destructor does no kill.
        server = -1;
    }
}

XServer::~XServer()
{
    // -1 means no server was started or every attempt failed.
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

BusyMachine::BusyMachine(int count)
{
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        // The child never leaves this loop; volatile keeps the compiler from removing an empty
        // infinite loop.
        if (child == 0)
            for (volatile unsigned spin = 0;; spin = spin + 1) {
            }
        spinners.push_back(child);
    }
}

BusyMachine::~BusyMachine()
{
    for (const pid_t spinner : spinners) {
        // SIGKILL cannot be caught, and waitpid reaps each spinner so no zombie stays behind.
        kill(spinner, SIGKILL);
        waitpid(spinner, nullptr, 0);
    }
}
