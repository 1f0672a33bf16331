#ifndef ROCKJAW_DESKTOP_SWITCHES_H
#define ROCKJAW_DESKTOP_SWITCHES_H

#include <SDL.h>

class GameEngine;

// The player's switches around the game: pause, mute and fullscreen. They
// act in the frame loop, between frames, and never reach into the world.
struct Switches {
    int paused = 0; // only ever on the playing screen
    int muted = 0;
    int hidden = 0; // the window is minimized: nothing is drawn, nothing moves
    SDL_Surface* pausedPicture = nullptr; // the paused screen as first shown
};
extern Switches switches;

// Acts on one drained event: F11 or Alt+Enter toggles fullscreen, P or Pause
// pauses and resumes a game, losing the keyboard focus pauses it, M mutes;
// the window minimized and shown again hides and shows the game.
void HandleSwitchEvent(const SDL_Event& event);

// A pause holds only on the playing screen: a game that ended in the frame
// that paused it is unpaused.
void UnpauseUnlessPlaying();

// Adds to a finished frame what the switches show: the paused screen over the
// world as last drawn, and a mark while the sound is off.
void DrawSwitchMarks(GameEngine* engine);

// A paused game, or a window nobody can see, draws nothing until something
// happens: blocks until an event is pending, and returns at once otherwise.
void WaitWhilePaused();

void SetMuted(int muted);
void SetPaused(int paused);
void ToggleFullscreen();

#endif
