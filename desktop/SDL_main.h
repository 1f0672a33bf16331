#ifndef ROCKJAW_ENGINE_SDL_MAIN_H
#define ROCKJAW_ENGINE_SDL_MAIN_H

class GameEngine;

// Empties SDL's event queue; a window close or an Esc press clears the loop
// flag, the switches (pause, mute, fullscreen) see every event. Returns the flag.
int DrainEvents(int running);

// One pass of the frame loop: keys, events, background, world, the switches'
// marks, flip. A paused pass drains the events and shows the paused screen.
void RunFrame(GameEngine* engine, int* running);

// A paused game, or a window nobody can see, draws nothing until something
// happens: blocks until an event is pending or a pad comes or goes, and
// returns at once otherwise.
void WaitWhilePaused();

int SDL_main(int argc, char** argv);

#endif
