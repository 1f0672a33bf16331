#include "desktop/Wayland.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>

static void SayNothing(const char*, va_list) {}

void QuietIdleWaylandProbe()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display && *display)
        return;
    // Loaded as SDL will load it, and kept loaded so the handler stays; a
    // system without the library has no probe to quiet.
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    using SetHandler = void (*)(void (*)(const char*, va_list));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "wl_log_set_handler_client")))
        set(SayNothing);
}
