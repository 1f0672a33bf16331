#include "hall/Days.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string DayOf(int64_t unixSeconds)
{
    const time_t moment = static_cast<time_t>(unixSeconds);
    tm day{};
    gmtime_r(&moment, &day);
    char text[40]; // room for any int the compiler can imagine
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1,
                  day.tm_mday);
    return text;
}

bool IsDay(const std::string& text)
{
    int year = 0, month = 0, dayOfMonth = 0;
    char end = 0;
    if (text.size() != 10 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &dayOfMonth, &end) != 3)
        return false;
    tm day{};
    day.tm_year = year - 1900;
    day.tm_mon = month - 1;
    day.tm_mday = dayOfMonth;
    // timegm carries a 31st of April into May: only a real day comes back the same.
    return DayOf(timegm(&day)) == text;
}

int64_t Now()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
