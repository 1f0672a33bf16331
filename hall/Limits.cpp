/*
 * Client addresses are parsed with Boost.Asio, reduced to the key they are counted by, and checked
 * against the networks an operator names. RateLimits keeps one record per counted key under a
 * mutex; MinuteOf finds or makes it and resets it once 60 seconds have passed since its start.
 * When the table is at its cap and a new key arrives, MinuteOf first drops expired records, at
 * most once for each value of now, and if the table is still full counts the key under the shared
 * "*". Admit and AdmitFrames both go through MinuteOf and return the seconds left in the record's
 * minute when over a limit.
 */
#include "hall/Limits.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

namespace ip = boost::asio::ip;

static const int64_t kMinute = 60;
// Addresses counted apart at most: the table's memory stays bounded however
// many addresses call.
static const size_t kMostAddresses = 100000;
// Where the addresses past the cap are counted.
static const char kTheRest[] = "*";

namespace {

// The address, with an IPv4 one written as IPv6 made IPv4; false when it is
// not an address.
bool ReadAddress(const std::string& text, ip::address* address)
{
    boost::system::error_code unread;
    *address = ip::make_address(text, unread);
    if (unread)
        return false;
    if (address->is_v6() && address->to_v6().is_v4_mapped())
        *address = ip::make_address_v4(ip::v4_mapped, address->to_v6());
    return true;
}

// The network's address and prefix length; false when it is not one.
bool ReadNetwork(const std::string& network, ip::address* base, int* bits)
{
    // With no slash, substr(0, npos) takes the whole string as the address.
    const size_t slash = network.find('/');
    if (!ReadAddress(network.substr(0, slash), base))
        return false;
    const int most = base->is_v4() ? 32 : 128;
    if (slash == std::string::npos) {
        *bits = most;
        return true;
    }
    const std::string digits = network.substr(slash + 1);
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *bits = std::stoi(digits);
    return *bits <= most;
}

bool Within(const ip::address& address, const ip::address& base, int bits)
{
    if (address.is_v4() != base.is_v4())
        return false;
    if (address.is_v4())
        return ip::make_network_v4(address.to_v4(), bits).canonical() ==
               ip::make_network_v4(base.to_v4(), bits).canonical();
    return ip::make_network_v6(address.to_v6(), bits).canonical() ==
           ip::make_network_v6(base.to_v6(), bits).canonical();
}

} // namespace

std::string CountedAs(const std::string& address)
{
    ip::address read;
    // Text that is not an address is counted by the text itself.
    if (!ReadAddress(address, &read))
        return address;
    if (read.is_v4())
        return read.to_string();
    auto bytes = read.to_v6().to_bytes();
    // Bytes 8 to 15 are cleared, keeping the first 64 bits: 2001:db8:1:2:aaaa::1 is counted as
    // 2001:db8:1:2::/64.
    for (size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = 0;
    return ip::address_v6(bytes).to_string() + "/64";
}

std::string CheckNetwork(const std::string& network)
{
    ip::address base;
    int bits = 0;
    if (ReadNetwork(network, &base, &bits))
        return "";
    return "'" + network + "' is not an address, nor an address and /BITS";
}

bool WithinNetworks(const std::string& address, const std::vector<std::string>& networks)
{
    ip::address read;
    if (!ReadAddress(address, &read))
        return false;
    for (const std::string& network : networks) {
        ip::address base;
        int bits = 0;
        if (ReadNetwork(network, &base, &bits) && Within(read, base, bits))
            return true;
    }
    return false;
}

RateLimits::Minute& RateLimits::MinuteOf(const std::string& address, int64_t now)
{
    std::string counted = CountedAs(address);
    // The sweep runs only when the table is full, the key is new and now has moved past the last
    // sweep, so a flood of new keys within one second sweeps once.
    if (minutes.size() >= kMostAddresses && !minutes.count(counted) && now > swept) {
        swept = now;
        for (auto it = minutes.begin(); it != minutes.end();)
            it = now - it->second.start >= kMinute ? minutes.erase(it) : std::next(it);
    }
    // Still full after sweeping: every further new key shares the "*" record and its limits.
    if (minutes.size() >= kMostAddresses && !minutes.count(counted))
        counted = kTheRest;
    Minute& minute = minutes[counted];
    // A fresh record starts at 0, so this resets it too, to begin its minute now.
    if (now - minute.start >= kMinute)
        minute = Minute{now, 0, 0, 0};
    return minute;
}

int RateLimits::Admit(const std::string& address, bool submission, int64_t now)
{
    std::lock_guard<std::mutex> lock(mutex);
    Minute& minute = MinuteOf(address, now);
    // A request already over the request limit returns before its submission is counted. With
    // start 100 and now 130, an over request gets 100 + 60 - 130 = 30 seconds.
    const bool over = ++minute.requests > requestsAMinute ||
                      (submission && ++minute.submissions > submissionsAMinute);
    return over ? static_cast<int>(minute.start + kMinute - now) : 0;
}

int RateLimits::AdmitFrames(const std::string& address, int64_t frames, int64_t now)
{
    std::lock_guard<std::mutex> lock(mutex);
    Minute& minute = MinuteOf(address, now);
    // Frames are added even once over, so the count keeps rising until the minute resets.
    minute.frames += frames;
    return minute.frames > framesAMinute ? static_cast<int>(minute.start + kMinute - now) : 0;
}

size_t RateLimits::Addresses()
{
    std::lock_guard<std::mutex> lock(mutex);
    return minutes.size();
}
