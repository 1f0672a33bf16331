#ifndef ROCKJAW_WEB_PADS_H
#define ROCKJAW_WEB_PADS_H

#include <SDL.h>

class GameEngine;

// The browser's pads: every gamepad in the standard layout that the page's
// Gamepad API lists (web/pads.js), and the page's touch controls
// (web/touch.js), which act as one more pad. Both go through the one pad
// table, as the desktop's pads do.

// Once a frame, with the page's events: reads every pad, acts on the buttons
// pressed since the last frame (Start pauses, Back with a shoulder mutes or
// goes fullscreen), and pauses a game when a pad is unplugged.
void HandleBrowserPads();

// The game keys every pad and the touch controls hold, together, as the last
// HandleBrowserPads read them.
Uint8 BrowserPadKeys();

// The title's pad line while a pad is connected, as on the desktop.
void DrawBrowserPadLine(GameEngine* engine);

// After the frames of a repaint: a squash in a live game is felt through the
// touch controls, where the browser can vibrate.
void FeelSquashes();

#endif
