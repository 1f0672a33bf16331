#ifndef ROCKJAW_SHARED_FRAMEPACER_H
#define ROCKJAW_SHARED_FRAMEPACER_H

// Every speed and delay of the game is counted in frames; every program runs
// this many a second.
const int kFramesPerSecond = 60;
const double kFrameMs = 1000.0 / kFramesPerSecond;

// Holds a program's frames to a steady rate, on its own clock in
// milliseconds. Frames fall due whole periods after an anchor, so the rate
// does not drift; a program that falls further behind than it may catch up
// goes on from where it is instead of racing through the frames it missed.
class FramePacer {
public:
    // The first frame is due at `now`; `mostOwed` frames may be owed at once
    // before the pacer lets the rest go.
    FramePacer(int mostOwed, double now);

    // The frames due by `now` and not yet run, half a period early at most
    // (so that a display refreshing at 60 Hz owes one each time, not 0 then
    // 2). Past `mostOwed`, the anchor moves to now and one frame is owed.
    int FramesOwed(double now);

    // Counts a frame run.
    void FrameRan();

    // When the next frame falls due.
    double NextFrameAt() const;

    double anchor; // when frame 0 of the anchor fell due
    long long framesRun = 0;
    int mostOwed;
};

#endif
