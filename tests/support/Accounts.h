#ifndef ROCKJAW_TESTS_ACCOUNTS_H
#define ROCKJAW_TESTS_ACCOUNTS_H

#include <sys/types.h>

#include <string>

// Runs a shell command until it succeeds, a few seconds at most: the account
// tools wait on a lock another test may hold. True when it succeeded.
bool RunPatiently(const std::string& command);

// A throw-away account for a test run as root, named rockjaw-test-PID
// (tests/install/install_play.sh names its player the same way), with a group
// of its own. It is removed when the guard goes, whether the tests passed or
// not; one left by a run that was killed goes when the next is made.
class ThrowAwayAccount {
public:
    ThrowAwayAccount();
    ~ThrowAwayAccount();
    ThrowAwayAccount(const ThrowAwayAccount&) = delete;
    ThrowAwayAccount& operator=(const ThrowAwayAccount&) = delete;

    std::string name;
    bool made = false;
    uid_t uid = 0; // 0: no account to run as
    gid_t gid = 0;
};

#endif
