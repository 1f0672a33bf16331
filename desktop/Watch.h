#ifndef ROCKJAW_DESKTOP_WATCH_H
#define ROCKJAW_DESKTOP_WATCH_H

#include <SDL.h>

// The keys that study a replay shown with --play (shared/Study.h), none of
// them a game key the replay hides or a switch: Space or K holds and
// resumes, . steps a frame, J and L jump 10 s back and forth, - and + (or =)
// play slower and faster, T takes over. Pause and mute keep their keys when
// the settings put them on one of these.

// Acts on one drained event while --play shows its replay.
void HandleWatchKey(const SDL_Event& event);

#endif
