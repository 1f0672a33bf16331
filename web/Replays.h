#ifndef ROCKJAW_WEB_REPLAYS_H
#define ROCKJAW_WEB_REPLAYS_H

// The browser's replays. A replay the page is given (a file dropped or
// opened) is checked by the game's reader and, when good, played back at
// once in the running page: a fresh world with its seed and high score, as
// in the session that made it. Leaving it starts a live session again. A
// live session records itself, and web/Storage.cpp keeps its best run.

// Whether the replay plays as fast as the page allows (the address ends in
// ?timedemo), as --timedemo on the desktop.
bool TimesReplay();

// Once the replay played back is over: tells the page the final score and
// high score (and under ?timedemo the timed line).
void EndPlayback();

// A live session on a fresh world, not paused: the seed, the stored high
// score (web/Main.cpp). The page then leaves what it showed of a replay.
void StartFreshSession(unsigned seed);

// The same on the page's seed.
void StartPageSession();

// The frames resting on the paused screen run again (web/Main.cpp).
extern "C" void WakeFrames();

#endif
