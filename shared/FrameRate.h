#ifndef ROCKJAW_PLATFORM_FRAMERATE_H
#define ROCKJAW_PLATFORM_FRAMERATE_H

// Every speed and delay of the game is counted in frames; every platform's
// frame loop runs this many a second.
const int kFramesPerSecond = 60;

#endif
