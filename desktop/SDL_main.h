#ifndef ROCKJAW_DESKTOP_SDL_MAIN_H
#define ROCKJAW_DESKTOP_SDL_MAIN_H

class GameEngine;

// The frame loop's flag: 1 while it runs. A window close, an Esc press or a
// pad's quit clears it; the frame in progress is finished.
extern int running;

// Empties SDL's event queue for the desktop: the switches (pause, mute,
// fullscreen) see every event, then the quit requests and the pads.
void DrainDesktopEvents();

// One pass of the desktop's frame loop: a pending high score tried again,
// then the shared frame with the player's keys (keyboard and pads), the
// desktop's events and the pad's mark.
void RunDesktopFrame(GameEngine* engine);

// A paused game, or a window nobody can see, draws nothing until something
// happens: blocks until an event is pending or a pad comes or goes, and
// returns at once otherwise.
void WaitWhilePaused();

int SDL_main(int argc, char** argv);

#endif
