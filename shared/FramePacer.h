#ifndef ROCKJAW_SHARED_FRAMEPACER_H
#define ROCKJAW_SHARED_FRAMEPACER_H

// Every speed and delay of the game is counted in frames; every program runs
// this many a second.
const int kFramesPerSecond = 60;
const double kFrameMs = 1000.0 / kFramesPerSecond;

// A pace is counted in quarters of kFramesPerSecond: 1 is a quarter as fast,
// 32 eight times as fast. Play keeps the normal pace.
const int kNormalPace = 4;

// Holds a program's frames to a steady rate, on its own clock in
// milliseconds. Frames fall due whole periods after an anchor, so the rate
// does not drift; a program that falls further behind than it may catch up
// goes on from where it is instead of racing through the frames it missed.
// At another pace the frames owed each period are scaled: faster, several
// fall due at once each period (a program shows only the last); slower, one
// falls due every few periods.
class FramePacer {
public:
    // The first frame is due at `now`; `mostOwed` frames may be owed at once
    // before the pacer lets the rest go (as many times more at a faster pace).
    FramePacer(int mostOwed, double now);

    // The frames due by `now` and not yet run, half a period early at most
    // (so that a display refreshing at 60 Hz owes one each time, not 0 then
    // 2). Past the most owed, the anchor moves to now and one period's frames
    // are owed.
    int FramesOwed(double now);

    // Counts a frame run.
    void FrameRan();

    // When the next frame falls due.
    double NextFrameAt() const;

    // From `now` on, frames fall due at this pace; the next a period of it
    // after now.
    void SetPace(int pace, double now);

    double anchor; // when frame 0 of the anchor fell due
    long long framesRun = 0;
    int mostOwed;
    int pace = kNormalPace;

private:
    // The whole periods from the anchor until a frame falls due at this pace.
    long long PeriodsUntilFrame(long long frame) const;
};

#endif
