#!/bin/sh
# Fails when the program given loads SDL (1.2 or 2), SDL_mixer, ALSA or X11,
# directly or through another library: ldd lists all it loads.
set -eu
loaded="$(ldd "$1")"
if echo "$loaded" | grep -E 'lib(SDL|asound|X11)'; then
    echo "$1 loads the libraries above" >&2
    exit 1
fi
echo "$1 loads $(echo "$loaded" | wc -l) libraries, none of SDL, ALSA or X11"
