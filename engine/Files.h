#ifndef ROCKJAW_ENGINE_FILES_H
#define ROCKJAW_ENGINE_FILES_H

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

// The pictures, the font sheet and the sound are read whole from regular
// files before SDL sees them, so that a FIFO, a device or a crafted header
// cannot block or exhaust start-up. Whatever cannot serve ends the program
// with one line naming the file, the full path looked at and the reason, and
// exit status 1.

// Makes SDL refuse a cut-off sound (it would play it as far as it goes: a cut
// file is a broken install), unless the user chose otherwise. Call before
// SDL_Init: once SDL runs its threads, changing the environment races them.
void AskSdlForWholeFiles();

// The sizes drawing can use, in pixels; a picture outside them is refused.
struct PictureSize {
    int minWidth, minHeight, maxWidth, maxHeight;
};
PictureSize AtLeast(int width, int height);
PictureSize AtMost(int width, int height);

// Reads a file whole, opening it without blocking so that a FIFO is seen for
// what it is instead of waiting for a writer; only a regular file of at most
// `largest` bytes is read. Empty when all is well, else the reason: the
// system's ("Is a directory", "File too large", …) or "not a regular file".
std::string ReadRegularFile(const char* path, long long largest, std::string* bytes);

// The same, but any size of file is read up to its first `count` bytes: for a
// reader that judges a header before the rest.
std::string ReadRegularFileStart(const char* path, long long count, std::string* bytes);

// The path as the system looks at it: a relative one from the working folder.
std::string FullPath(const char* path);

// Loads a BMP the game cannot do without, or dies naming the file.
SDL_Surface* LoadPictureOrDie(const char* path, PictureSize needed);

// Loads a WAV the game cannot do without, or dies naming the file.
Mix_Chunk* LoadSoundOrDie(const char* path);

// Why a BMP's header cannot be believed (the file ends inside it, its pixels
// do not fit in the file's bytes, or it claims more pixels than any picture
// the game could use);
// empty when it can, or when it is not a BMP header at all (SDL says so then).
std::string BmpHeaderFault(const std::string& bytes);

#endif
