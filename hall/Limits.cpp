#include "hall/Limits.h"

#include <boost/asio/ip/address.hpp>

static const int64_t kMinute = 60;
// Addresses counted apart at most: the table's memory stays bounded however
// many addresses call.
static const size_t kMostAddresses = 100000;
// Where the addresses past the cap are counted.
static const char kTheRest[] = "*";

std::string CountedAs(const std::string& address)
{
    boost::system::error_code unread;
    const auto read = boost::asio::ip::make_address(address, unread);
    if (unread)
        return address;
    if (read.is_v4())
        return read.to_string();
    const auto v6 = read.to_v6();
    if (v6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    for (size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = 0;
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

RateLimits::Minute& RateLimits::MinuteOf(const std::string& address, int64_t now)
{
    std::string counted = CountedAs(address);
    if (minutes.size() >= kMostAddresses && !minutes.count(counted) && now > swept) {
        swept = now;
        for (auto it = minutes.begin(); it != minutes.end();)
            it = now - it->second.start >= kMinute ? minutes.erase(it) : std::next(it);
    }
    if (minutes.size() >= kMostAddresses && !minutes.count(counted))
        counted = kTheRest;
    Minute& minute = minutes[counted];
    if (now - minute.start >= kMinute)
        minute = Minute{now, 0, 0, 0};
    return minute;
}

int RateLimits::Admit(const std::string& address, bool submission, int64_t now)
{
    std::lock_guard<std::mutex> lock(mutex);
    Minute& minute = MinuteOf(address, now);
    const bool over = ++minute.requests > requestsAMinute ||
                      (submission && ++minute.submissions > submissionsAMinute);
    return over ? static_cast<int>(minute.start + kMinute - now) : 0;
}

int RateLimits::AdmitFrames(const std::string& address, int64_t frames, int64_t now)
{
    std::lock_guard<std::mutex> lock(mutex);
    Minute& minute = MinuteOf(address, now);
    minute.frames += frames;
    return minute.frames > framesAMinute ? static_cast<int>(minute.start + kMinute - now) : 0;
}

size_t RateLimits::Addresses()
{
    std::lock_guard<std::mutex> lock(mutex);
    return minutes.size();
}
