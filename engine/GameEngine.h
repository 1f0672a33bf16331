#ifndef ROCKJAW_ENGINE_GAMEENGINE_H
#define ROCKJAW_ENGINE_GAMEENGINE_H

#include <SDL.h>

// The copies of an opaque tile, composed once as the display will hold them
// and kept while the tile's pixels and the display stay the same.
struct TiledArea {
    SDL_Surface* picture = nullptr;  // the copies that can show, from display row -1
    SDL_Surface* tileCopy = nullptr; // the tile as it was when composed
    SDL_Surface* display = nullptr;  // the display they were composed for
    int oneColour = 0;               // drawn as a fill of the picture's one value
};

// The bitmap font: 16 × 16 glyph cells, set 9 pixels apart, 16 to a row of
// the sheet for the codes 0 … 127.
const int kGlyphSize = 16;
const int kPenAdvance = 9;
const int kFontSheetWidth = 256;
const int kFontSheetHeight = 128;

// The thin layer between the game and SDL's video side: the display, the font
// sheet, and every way a picture reaches the display.
class GameEngine {
public:
    SDL_Surface* screen = nullptr;
    SDL_Surface* font = nullptr;
    TiledArea tiled;
    // Called once the video mode is set, before anything is loaded: the
    // program around the game checks there what the display can show.
    void (*checkDisplay)() = nullptr;

    void Init(int width, int height, int bpp, int mode);
    void DrawPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b);
    void Lock();
    void Unlock();
    void DrawImage(SDL_Surface* picture, int x, int y, int keyFlag);
    void DrawImagePart(SDL_Surface* picture, int x, int y, int srcX, int srcY, int srcW, int srcH,
                       int keyFlag);
    void TileBkg(SDL_Surface* tile, int tileW, int tileH, int areaW, int areaH);
    void DText(const char* text, int x, int y, int unused);
    void DrawNum(int value, int x, int y);
};

// Ends the process with status 1 after one line on standard error naming what
// could not be had and SDL's reason.
[[noreturn]] void DieWithSdlError(const char* what);

// Magenta, the see-through colour of every picture, in the picture's format.
Uint32 Magenta(const SDL_Surface* picture);

// One pixel's raw value in the surface's own format.
Uint32 ReadPixel(const SDL_Surface* surface, int x, int y);

// Makes `key` the picture's transparent colour.
void SetColorKey(SDL_Surface* picture, Uint32 key);

#endif
