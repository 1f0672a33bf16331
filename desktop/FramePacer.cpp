/*
 * Wait sleeps until NextDeadline's deadline, which is the anchor plus frames counted times the
 * period.
 */
#include "desktop/FramePacer.h"

#include <thread>

FramePacer::FramePacer(Clock::duration framePeriod, Clock::time_point start)
    : period(framePeriod), anchor(start)
{
}

FramePacer::Clock::time_point FramePacer::NextDeadline(Clock::time_point now)
{
    ++framesSinceAnchor;
    const Clock::time_point deadline = anchor + framesSinceAnchor * period;
    // With a 16 ms period, a now 20 ms past the deadline moves the anchor to now and returns at
    // once.
    if (now - deadline > period) {
        anchor = now;
        framesSinceAnchor = 0;
        return now;
    }
    return deadline;
}

void FramePacer::Wait()
{
    std::this_thread::sleep_until(NextDeadline(Clock::now()));
}
