/*
 * Makes sure the standard files are open, then hands the same arguments to SDL_main and returns
 * its result.
 */
#include "desktop/SDL_main.h"
#include "desktop/StandardFiles.h"

int main(int argc, char** argv)
{
    OpenClosedStandardFiles();
    return SDL_main(argc, argv);
}
