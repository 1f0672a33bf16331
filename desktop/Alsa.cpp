/*
 * Replaces ALSA's error handler with one that discards every message.
 */
#include "desktop/Alsa.h"

#include <alsa/asoundlib.h>

static void SayNothing(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa()
{
    snd_lib_error_set_handler(SayNothing);
}
