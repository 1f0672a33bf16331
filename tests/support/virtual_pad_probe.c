/* Preloaded into the game by the end-to-end tests: a virtual game controller
 * that a script drives. Lines appended to the file named by ROCKJAW_PAD_COMMANDS
 * are carried out on the game's own thread, whenever it looks for events:
 *   attach | detach | hold BUTTON | release BUTTON | tilt AXIS VALUE
 * (buttons and axes in SDL's game-controller order). After each frame the
 * number of lines carried out before it is written to the file of the same
 * name with ".seen" added: a script waits for a frame to have seen a line. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

union SDL_Event;
struct SDL_Surface;

enum { kSdl2Joystick = 0x200, kGameControllerType = 1, kAxes = 6, kButtons = 15 };

static struct {
    int (*initSubSystem)(unsigned);
    int (*attach)(int, int, int, int);
    int (*detach)(int);
    int (*isVirtual)(int);
    int (*count)(void);
    void* (*open)(int);
    void (*close)(void*);
    int (*setButton)(void*, int, unsigned char);
    int (*setAxis)(void*, int, short);
} sdl2;

static void* pad;
static char pending[256];
static size_t pendingLength;
static int commands = -1;
static int carriedOut;
static int reported;

static void FindSdl2(void)
{
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (!library || sdl2.attach)
        return;
    sdl2.initSubSystem = (int (*)(unsigned))dlsym(library, "SDL_InitSubSystem");
    sdl2.attach = (int (*)(int, int, int, int))dlsym(library, "SDL_JoystickAttachVirtual");
    sdl2.detach = (int (*)(int))dlsym(library, "SDL_JoystickDetachVirtual");
    sdl2.isVirtual = (int (*)(int))dlsym(library, "SDL_JoystickIsVirtual");
    sdl2.count = (int (*)(void))dlsym(library, "SDL_NumJoysticks");
    sdl2.open = (void* (*)(int))dlsym(library, "SDL_JoystickOpen");
    sdl2.close = (void (*)(void*))dlsym(library, "SDL_JoystickClose");
    sdl2.setButton =
        (int (*)(void*, int, unsigned char))dlsym(library, "SDL_JoystickSetVirtualButton");
    sdl2.setAxis = (int (*)(void*, int, short))dlsym(library, "SDL_JoystickSetVirtualAxis");
    /* Held for the game's life: its re-scans then leave the pad attached. */
    sdl2.initSubSystem(kSdl2Joystick);
}

static void Detach(void)
{
    if (!pad)
        return;
    sdl2.close(pad);
    pad = NULL;
    for (int index = 0; index < sdl2.count(); ++index)
        if (sdl2.isVirtual(index)) {
            sdl2.detach(index);
            return;
        }
}

static void Obey(const char* line)
{
    int number, value;
    FindSdl2();
    if (strcmp(line, "attach") == 0 && !pad)
        pad = sdl2.open(sdl2.attach(kGameControllerType, kAxes, kButtons, 0));
    else if (strcmp(line, "detach") == 0)
        Detach();
    else if (pad && sscanf(line, "hold %d", &number) == 1)
        sdl2.setButton(pad, number, 1);
    else if (pad && sscanf(line, "release %d", &number) == 1)
        sdl2.setButton(pad, number, 0);
    else if (pad && sscanf(line, "tilt %d %d", &number, &value) == 2)
        sdl2.setAxis(pad, number, (short)value);
}

static void ReadCommands(void)
{
    if (commands < 0) {
        const char* path = getenv("ROCKJAW_PAD_COMMANDS");
        if (!path || (commands = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            return;
    }
    ssize_t got;
    while ((got = read(commands, pending + pendingLength, sizeof pending - 1 - pendingLength)) >
           0) {
        pendingLength += (size_t)got;
        pending[pendingLength] = '\0';
        char* end;
        while ((end = strchr(pending, '\n'))) {
            *end = '\0';
            Obey(pending);
            ++carriedOut;
            pendingLength -= (size_t)(end + 1 - pending);
            memmove(pending, end + 1, pendingLength + 1);
        }
    }
}

int SDL_PollEvent(union SDL_Event* event)
{
    static int (*real)(union SDL_Event*);
    if (!real)
        real = (int (*)(union SDL_Event*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    ReadCommands();
    return real(event);
}

static void ReportSeen(void)
{
    const char* path = getenv("ROCKJAW_PAD_COMMANDS");
    char seen[4096], count[16];
    if (!path || reported == carriedOut)
        return;
    snprintf(seen, sizeof seen, "%s.seen", path);
    const int fd = open(seen, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const int length = snprintf(count, sizeof count, "%d\n", carriedOut);
    if (write(fd, count, (size_t)length) == length)
        reported = carriedOut;
    close(fd);
}

int SDL_Flip(struct SDL_Surface* screen)
{
    static int (*real)(struct SDL_Surface*);
    if (!real)
        real = (int (*)(struct SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
    const int result = real(screen);
    ReportSeen();
    return result;
}
