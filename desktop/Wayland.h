#ifndef ROCKJAW_DESKTOP_WAYLAND_H
#define ROCKJAW_DESKTOP_WAYLAND_H

// SDL tries Wayland before X. Without WAYLAND_DISPLAY there is no compositor
// to find, yet Wayland's library writes its own lines on standard error
// ("XDG_RUNTIME_DIR is invalid or not set", once per attempt) before the
// game's one line says what is wrong. Keeps that library quiet then; SDL
// loads the same library, so this holds for its attempts. Call before SDL_Init.
void QuietIdleWaylandProbe();

#endif
