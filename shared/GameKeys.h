#ifndef ROCKJAW_SHARED_GAMEKEYS_H
#define ROCKJAW_SHARED_GAMEKEYS_H

#include <SDL.h>

// The eight keys HandleKeys reads, as one byte a frame: bit 0 Up, 1 Down,
// 2 Left, 3 Right, 4 Q, 5 A, 6 Z, 7 Return. Whatever the desktop adds to the
// keyboard (another device, a recording) reaches the game as such a byte;
// every platform, the desktop and the browser, hands the game its keys so.
enum GameKeyBit { kUpBit, kDownBit, kLeftBit, kRightBit, kQBit, kABit, kZBit, kReturnBit };
const int kGameKeyCount = 8;
extern const SDLKey kGameKeys[kGameKeyCount];

// The byte of the game keys held in an SDL key-state array.
Uint8 ReadGameKeys(const Uint8* keys);

// Sets the game keys of an SDL key-state array to the byte; other keys stay.
void WriteGameKeys(Uint8* keys, Uint8 held);

// Runs HandleKeys seeing exactly the keys the byte holds, then puts SDL's
// key state back as the keyboard left it.
void HandleGameKeys(Uint8 held);

#endif
