#ifndef ROCKJAW_DESKTOP_ALSA_H
#define ROCKJAW_DESKTOP_ALSA_H

// ALSA writes its own lines on standard error when SDL tries a sound device
// that is not there: eight of them before the game's one line, which already
// gives SDL's reason. Keeps ALSA's library quiet; SDL loads the same library,
// so this holds for its device too. Call before SDL_Init.
void QuietAlsa();

#endif
