/* Preloaded into the game by the tests: creates the file named by
 * ROCKJAW_FIRST_FLIP once the first frame has been flipped, so a test can
 * wait for the end of start-up instead of guessing how long it takes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

struct SDL_Surface;

int SDL_Flip(struct SDL_Surface* screen)
{
    static int (*real)(struct SDL_Surface*);
    static int marked;
    if (!real)
        real = (int (*)(struct SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
    const int result = real(screen);
    const char* mark = getenv("ROCKJAW_FIRST_FLIP");
    if (!marked && mark) {
        marked = 1;
        close(open(mark, O_WRONLY | O_CREAT, 0644));
    }
    return result;
}
