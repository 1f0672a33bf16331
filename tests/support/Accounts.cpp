/*
 * Makes a throwaway system account for one test process, named by a fixed prefix and the process
 * id, and deletes it in the destructor. Before adding its own, the constructor deletes prefixed
 * accounts whose process no longer exists. RunPatiently runs useradd and userdel through the
 * shell, retrying a failing command up to 50 times, 100 ms apart.
 */
#include "support/Accounts.h"

#include <pwd.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

bool RunPatiently(const std::string& command)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::system(command.c_str()) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

static const char kAccountPrefix[] = "rockjaw-test-";

// The accounts of test runs that died before they could remove them: their
// process is gone.
static void RemoveLeftOverAccounts()
{
    std::vector<std::string> leftOver;
    setpwent();
    while (const passwd* account = getpwent()) {
        const std::string name = account->pw_name;
        if (name.rfind(kAccountPrefix, 0) != 0)
            continue;
        // The process id follows the prefix, sizeof counting its terminating NUL, hence the -1;
        // only ESRCH marks the process gone, so an account whose process lives but cannot be
        // signalled is kept.
        const pid_t owner = std::atoi(name.c_str() + sizeof kAccountPrefix - 1);
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            leftOver.push_back(name);
    }
    endpwent();
    for (const std::string& name : leftOver)
        RunPatiently("userdel " + name + " 2>/dev/null");
}

ThrowAwayAccount::ThrowAwayAccount() : name(kAccountPrefix + std::to_string(getpid()))
{
    RemoveLeftOverAccounts();
    // An account already bearing this name is taken over and marked made, so the destructor
    // deletes it too.
    if (!getpwnam(name.c_str()) &&
        !RunPatiently("useradd --no-create-home --shell /usr/sbin/nologin --user-group " + name +
                      " 2>/dev/null"))
        return;
    made = true;
    if (const passwd* account = getpwnam(name.c_str())) {
        uid = account->pw_uid;
        gid = account->pw_gid;
    }
}

ThrowAwayAccount::~ThrowAwayAccount()
{
    if (made)
        RunPatiently("userdel " + name + " 2>/dev/null");
}
