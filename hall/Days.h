#ifndef ROCKJAW_HALL_DAYS_H
#define ROCKJAW_HALL_DAYS_H

#include <cstdint>
#include <string>

// Days are UTC days, written "YYYY-MM-DD".
const int64_t kSecondsADay = 86400;

// The day a moment (seconds since 1970, UTC) falls on.
std::string DayOf(int64_t unixSeconds);

// Whether the text is a real day in that form.
bool IsDay(const std::string& text);

// Seconds since 1970, now; and milliseconds.
int64_t Now();
int64_t NowMilliseconds();

#endif
