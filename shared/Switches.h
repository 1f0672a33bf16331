#ifndef ROCKJAW_SHARED_SWITCHES_H
#define ROCKJAW_SHARED_SWITCHES_H

#include <SDL.h>

#include <string>

class GameEngine;

// The player's switches around the game: pause, mute and fullscreen. They
// act in the frame loop, between frames, and never reach into the world.
struct Switches {
    int paused = 0; // only ever on the playing screen
    int muted = 0;
    int hidden = 0; // the window is minimized: nothing is drawn, nothing moves
    SDL_Surface* pausedPicture = nullptr; // the paused screen as first shown
    SDLKey pauseKey = SDLK_p;             // the desktop's settings may name others
    std::string pauseKeyName = "P";       // as the paused screen names it
    int pausedByPad = 0;                  // a pad's Start paused it: Start resumes it
    SDLKey muteKey = SDLK_m;
};
extern Switches switches;

// Acts on one drained event: F11 or Alt+Enter toggles fullscreen, the pause
// key (P) or Pause pauses and resumes a game, losing the keyboard focus pauses
// it, the mute key (M) mutes;
// the window minimized and shown again hides and shows the game.
void HandleSwitchEvent(const SDL_Event& event);

// A pause holds only on the playing screen: a game that ended in the frame
// that paused it is unpaused.
void UnpauseUnlessPlaying();

// Adds to a finished frame what the switches show: the paused screen over the
// world as last drawn, and a mark while the sound is off.
void DrawSwitchMarks(GameEngine* engine);

void SetMuted(int muted);
void SetPaused(int paused);
void ToggleFullscreen();

#endif
