#ifndef ROCKJAW_HALL_LIMITS_H
#define ROCKJAW_HALL_LIMITS_H

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// How many requests, and of them submissions, each client address may make in
// a minute. Counted in memory only: no address is ever written anywhere.
struct RateLimits {
    int requestsAMinute = 0;
    int submissionsAMinute = 0;

    // Counts the request; 0 when it may go on, else the seconds until the
    // address's minute is over.
    int Admit(const std::string& address, bool submission, int64_t now);

private:
    struct Minute {
        int64_t start = 0;
        int requests = 0;
        int submissions = 0;
    };
    void ForgetPastMinutes(int64_t now);

    std::mutex mutex;
    std::unordered_map<std::string, Minute> minutes;
};

#endif
