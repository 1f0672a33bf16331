#ifndef ROCKJAW_TESTS_HALL_HALLPROCESS_H
#define ROCKJAW_TESTS_HALL_HALLPROCESS_H

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "HttpClient.h"

// A real rockjaw-hall process on a free loopback port: started, waited for
// until it says where it serves and its /healthz answers, and stopped (or
// killed) by the test. Its standard error is kept in a file.
class HallProcess {
public:
    HallProcess() = default;
    HallProcess(const HallProcess&) = delete;
    HallProcess& operator=(const HallProcess&) = delete;
    ~HallProcess();

    // What the hall's process is given besides its arguments.
    struct Setting {
        // NAME=VALUE set, or NAME alone taken away, in its environment.
        std::vector<std::string> environment;
        // A folder that is, for the hall alone, a small disk of its own
        // (tmpfs of kSmallDiskBytes, in a mount namespace of the hall's).
        std::string smallDiskAt;
    };

    // Starts it with these arguments besides --listen and --port; "" when it
    // serves, else what went wrong.
    std::string Start(const std::vector<std::string>& arguments, const Setting& setting);
    std::string Start(const std::vector<std::string>& arguments)
    {
        return Start(arguments, Setting());
    }
    // The hall's resident memory, in bytes.
    long ResidentBytes() const;
    // SIGTERM, and waits for its end; its exit status.
    int Stop();
    // SIGTERM, and waits for its end at most `seconds`: its exit status, or
    // -1 when it was still running (it is then killed).
    int StopWithin(double seconds);
    // SIGKILL, and waits for its end.
    void Kill();
    pid_t Pid() const
    {
        return pid;
    }
    std::unique_ptr<HttpClient> Client() const;
    std::string Errors() const;

    int port = 0;

private:
    pid_t pid = 0;
    int output = -1; // the read end of its standard output
    std::string errorsPath;
};

const long kSmallDiskBytes = 16 << 20;

// The processes whose parent is this one, as /proc lists them now.
std::vector<pid_t> ChildrenOf(pid_t parent);
// Whether the process has ended: gone, or a zombie its parent has not reaped.
bool Exited(pid_t process);
// Bytes written to the process's standard input and not yet read by it; -1
// when it cannot be told.
int UnreadInput(pid_t process);

// A fresh temporary folder, removed with everything in it when it goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path;
};

#endif
