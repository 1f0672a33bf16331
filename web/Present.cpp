// SDL_Flip in the browser: the finished frame goes to the page's canvas as
// it lies in WebAssembly's memory, every pixel of it opaque already
// (web/Surfaces.cpp). Before, the page copied the frame out and made each
// pixel opaque in JavaScript, 0.9 ms of the main thread a frame on the
// shared build machine (a CPU profile of the page playing a replay, of
// 2.2 ms a repaint); the canvas now reads the display's memory in place.
// With the blits of web/KeyFree.h a repaint's median fell to 0.9 ms
// (bench/measure_page.mjs).

#include <SDL.h>
#include <emscripten.h>

extern "C" int SDL_Flip(SDL_Surface* screen)
{
    if (!screen->pixels) // emscripten's display has no memory until something is drawn
        return 0;
    // The picture over the display's memory is made once; memory that grows
    // moves it. The formatter would break the JavaScript.
    // clang-format off
    EM_ASM({
        var surface = SDL.surfaces[$0];
        if (!surface.image || surface.image.data.buffer !== HEAPU8.buffer)
            surface.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $1, $2 * $3 * 4), $2, $3);
        surface.ctx.putImageData(surface.image, 0, 0);
    }, screen, screen->pixels, screen->w, screen->h);
    // clang-format on
    return 0;
}
