#ifndef ROCKJAW_TESTS_XSERVER_H
#define ROCKJAW_TESTS_XSERVER_H

#include <sys/types.h>

#include <string>
#include <vector>

// A private Xvfb on the first free display from :60, with one screen of the
// given size, for the test's life; ended with SIGTERM and waited for, so it
// leaves no lock file. `extra` adds arguments (such as -noreset). `display`
// is empty when no server could be started (no Xvfb).
class XServer {
public:
    XServer(int width, int height, const std::vector<std::string>& extra = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    std::string display; // ":N"

private:
    pid_t server = -1;
};

// Processes that spin for the object's life, keeping `count` cores busy.
class BusyMachine {
public:
    explicit BusyMachine(int count);
    ~BusyMachine();
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> spinners;
};

#endif
