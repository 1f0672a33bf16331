#include "hall/Limits.h"

static const int64_t kMinute = 60;
// Addresses counted at once before those whose minute is over are forgotten:
// the table's memory stays bounded however many addresses call.
static const size_t kMostAddresses = 100000;

void RateLimits::ForgetPastMinutes(int64_t now)
{
    for (auto it = minutes.begin(); it != minutes.end();) {
        if (now - it->second.start >= kMinute)
            it = minutes.erase(it);
        else
            ++it;
    }
}

int RateLimits::Admit(const std::string& address, bool submission, int64_t now)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (minutes.size() >= kMostAddresses && !minutes.count(address))
        ForgetPastMinutes(now);
    Minute& minute = minutes[address];
    if (now - minute.start >= kMinute)
        minute = Minute{now, 0, 0};
    const bool over = ++minute.requests > requestsAMinute ||
                      (submission && ++minute.submissions > submissionsAMinute);
    return over ? static_cast<int>(minute.start + kMinute - now) : 0;
}
