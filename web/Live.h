#ifndef ROCKJAW_WEB_LIVE_H
#define ROCKJAW_WEB_LIVE_H

#include <SDL.h>

class GameEngine;

// The page's side of live runs (web/live.js talks to the hall): a game
// started for the hall (today's challenge, a run played live, a race) begins
// a session of its own at once, as if its player pressed Enter on the first
// frame; a live run watched is a replay that grows as its keys arrive, which
// waits at its edge rather than ends there; a race's other players are drawn
// as ghosts where they last were.

// The player's keys as the game gets them: while the page asks for it, the
// player's Enter on the title or the game-over screen goes to the page
// instead (which starts the game itself, once it has what it needs); the
// Enter a game started for the hall begins with, on its first frame.
Uint8 LiveKeys(Uint8 held);

// Records where the player is, each frame, for the other racers.
void FollowOwnGhost();

// The other racers' ghosts over the finished frame.
void DrawLiveGhosts(GameEngine* engine);

// Whether a live run watched is at its edge, its next frames not yet here:
// the page waits, and its pace restarts when they come.
bool LiveWaitsForKeys();

// Whether the replay played back is a live run that may still grow.
bool WatchesLiveRun();

#endif
