#ifndef ROCKJAW_PLATFORM_SWITCHES_H
#define ROCKJAW_PLATFORM_SWITCHES_H

#include <SDL.h>

class GameEngine;

// The player's switches around the game: pause, mute and fullscreen. They
// act in the frame loop, between frames, and never reach into the world.
struct Switches {
    int paused = 0; // only ever on the playing screen
    int muted = 0;
    SDL_Surface* pausedPicture = nullptr; // the paused screen as first shown
};
extern Switches switches;

// Acts on one drained event: F11 or Alt+Enter toggles fullscreen, P or Pause
// pauses and resumes a game, losing the keyboard focus pauses it, M mutes.
void HandleSwitchEvent(const SDL_Event& event);

// Adds to a finished frame what the switches show: the paused screen over the
// world as last drawn, and a mark while the sound is off.
void DrawSwitchMarks(GameEngine* engine);

// A paused game draws nothing until something happens: blocks until an event
// is pending, and returns at once when not paused.
void WaitWhilePaused();

void SetMuted(int muted);
void SetPaused(int paused);
void ToggleFullscreen();

#endif
