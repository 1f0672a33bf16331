#ifndef ROCKJAW_HALL_LIMITS_H
#define ROCKJAW_HALL_LIMITS_H

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// What each client address may ask of the hall in a minute: requests, and
// of them submissions, and frames of runs to prove. Counted in memory only:
// no address is ever written anywhere. An IPv6 address is counted by its
// /64, which one machine is given whole. The table is bounded: past its cap
// (once addresses whose minute is over are forgotten, at most once a second)
// new addresses are counted together, as one.
struct RateLimits {
    int requestsAMinute = 0;
    int submissionsAMinute = 0;
    int64_t framesAMinute = 0;

    // Counts the request; 0 when it may go on, else the seconds until the
    // address's minute is over.
    int Admit(const std::string& address, bool submission, int64_t now);
    // Counts a run's frames against the address's budget, the same way.
    int AdmitFrames(const std::string& address, int64_t frames, int64_t now);
    size_t Addresses();

private:
    struct Minute {
        int64_t start = 0;
        int requests = 0;
        int submissions = 0;
        int64_t frames = 0;
    };
    Minute& MinuteOf(const std::string& address, int64_t now);

    std::mutex mutex;
    std::unordered_map<std::string, Minute> minutes;
    int64_t swept = 0;
};

// The part of an address that is counted: an IPv4 address whole, an IPv6
// one by its first 64 bits.
std::string CountedAs(const std::string& address);

// A network as an operator names it: an address, or an address and "/BITS".
// "" when it is one, else why not.
std::string CheckNetwork(const std::string& network);
// Whether the address is within one of the networks (an IPv4 address
// written as IPv6, ::ffff:a.b.c.d, is taken as the IPv4 one).
bool WithinNetworks(const std::string& address, const std::vector<std::string>& networks);

#endif
