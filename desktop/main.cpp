#include "desktop/StandardFiles.h"
#include "desktop/SDL_main.h"

int main(int argc, char** argv)
{
    OpenClosedStandardFiles();
    return SDL_main(argc, argv);
}
