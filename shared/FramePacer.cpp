#include "shared/FramePacer.h"

FramePacer::FramePacer(int mostOwedAtOnce, double now)
    : anchor(now - kFrameMs), mostOwed(mostOwedAtOnce)
{
}

int FramePacer::FramesOwed(double now)
{
    const long long owed = static_cast<long long>((now - anchor) / kFrameMs + 0.5) - framesRun;
    if (owed <= mostOwed)
        return owed > 0 ? static_cast<int>(owed) : 0;
    anchor = now - kFrameMs;
    framesRun = 0;
    return 1;
}

void FramePacer::FrameRan()
{
    ++framesRun;
}

double FramePacer::NextFrameAt() const
{
    return anchor + (framesRun + 1) * kFrameMs;
}
