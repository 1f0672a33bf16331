#ifndef ROCKJAW_TESTS_HALL_HALLPROCESS_H
#define ROCKJAW_TESTS_HALL_HALLPROCESS_H

#include <httplib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// A real rockjaw-hall process on a free loopback port: started, waited for
// until it says where it serves and its /healthz answers, and stopped (or
// killed) by the test. Its standard error is kept in a file.
class HallProcess {
public:
    HallProcess() = default;
    HallProcess(const HallProcess&) = delete;
    HallProcess& operator=(const HallProcess&) = delete;
    ~HallProcess();

    // Starts it with these arguments besides --listen and --port; "" when it
    // serves, else what went wrong.
    std::string Start(const std::vector<std::string>& arguments);
    // SIGTERM, and waits for its end; its exit status.
    int Stop();
    // SIGKILL, and waits for its end.
    void Kill();
    pid_t Pid() const
    {
        return pid;
    }
    std::unique_ptr<httplib::Client> Client() const;
    std::string Errors() const;

    int port = 0;

private:
    pid_t pid = 0;
    int output = -1; // the read end of its standard output
    std::string errorsPath;
};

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
