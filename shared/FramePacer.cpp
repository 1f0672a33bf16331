/*
 * Frames fall due by whole periods counted from anchor. FramesOwed, FrameRan and NextFrameAt share
 * anchor and framesRun, and SetPace or falling too far behind restarts both from zero.
 */
#include "shared/FramePacer.h"

FramePacer::FramePacer(int mostOwedAtOnce, double now)
    : anchor(now - kFrameMs), mostOwed(mostOwedAtOnce)
{
}

long long FramePacer::PeriodsUntilFrame(long long frame) const
{
    // This rounds up: at pace 1, frame 1 waits 4 periods; at pace 8, it waits one.
    return (frame * kNormalPace + pace - 1) / pace;
}

int FramePacer::FramesOwed(double now)
{
    const long long periods = static_cast<long long>((now - anchor) / kFrameMs + 0.5);
    const long long owed = periods * pace / kNormalPace - framesRun;
    const int most = pace > kNormalPace ? mostOwed * pace / kNormalPace : mostOwed;
    if (owed <= most)
        return owed > 0 ? static_cast<int>(owed) : 0;
    const long long periodsToOne = PeriodsUntilFrame(1);
    // At pace 4 this owes one frame; at pace 32, eight.
    anchor = now - periodsToOne * kFrameMs;
    framesRun = 0;
    return static_cast<int>(periodsToOne * pace / kNormalPace);
}

void FramePacer::FrameRan()
{
    ++framesRun;
}

double FramePacer::NextFrameAt() const
{
    return anchor + PeriodsUntilFrame(framesRun + 1) * kFrameMs;
}

void FramePacer::SetPace(int newPace, double now)
{
    pace = newPace;
    anchor = now;
    framesRun = 0;
}
