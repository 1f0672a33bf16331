#ifndef ROCKJAW_SHARED_GHOST_H
#define ROCKJAW_SHARED_GHOST_H

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "shared/Replay.h"

class GameEngine;

// A race against a recorded run: a live session on the run's seed, with the
// run's player drawn as a faint ghost beside the player's own bug. The run is
// deterministic, so where its player stood each frame is known before the
// race starts: the ghost is that track, played from the frame the racer's
// first game starts, as the run's did, and nothing of it reaches the world.

// Where the run's player was drawn in one frame.
struct GhostStep {
    Sint16 x = 0;
    Sint16 y = 0;
    Uint8 column = 0; // the cell of the player's picture drawn
    Uint8 shown = 0;  // the player alive on the playing screen
};

// The run's player, frame by frame, from the frame its first game starts in
// to the replay's end; empty when no game starts. Played without drawing and
// unheard: the world and the session are the replay's end afterwards.
std::vector<GhostStep> TrackGhost(const Replay& replay);

// Draws the step faint over the finished frame, when it is shown: the
// player's picture mixed into the pixels beneath it, which alone change.
void DrawGhost(GameEngine* engine, const GhostStep& step);

struct Race {
    int on = 0;
    std::vector<GhostStep> ghost;
    size_t start = 0; // the race's frames up to the one its first game started in; 0 before
};
extern Race race;

// Races the replay: its ghost's track, then a live session on its seed with
// the high score given.
void StartRace(const Replay& replay, int highScore);

// No race from here on; the ghost's track is let go.
void EndRace();

// A program's mark over each frame of a race (FrameHost::drawMarks): the
// ghost of the frame the race is at.
void DrawRaceGhost(GameEngine* engine);

#endif
