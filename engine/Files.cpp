/*
 * Loads the game's BMP pictures and WAV sound by first reading each file whole into memory, then
 * giving SDL a memory stream. ReadRegular opens without blocking and uses fstat to accept only a
 * regular file, and ReadAll holds to the size cap even if the file grows while it is read. Before
 * SDL decodes a picture, BmpHeaderFault checks the sizes the header claims against fixed limits
 * and against the bytes present. The decoded picture must then fit the caller's PictureSize. Every
 * failure goes through Die, which prints the file and its full path and exits with status 1.
 */
#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Our choice: no picture or sound of the game comes near these. A side of a
// picture must fit SDL's 16-bit rectangles; the pixel count keeps a decoded
// picture within 128 MB.
static const long long kMaxFileBytes = 128LL << 20;
// 32767 is the largest Sint16, the type of an SDL rectangle's position.
static const long long kMaxPictureSide = 32767;
// 2^25 pixels at four bytes each is 128 MB.
static const long long kMaxPicturePixels = 1LL << 25;
// Run-length coding packs at most 255 pixels into two bytes.
static const long long kMaxPixelsPerRleByte = 128;

void AskSdlForWholeFiles()
{
    // The last argument 0 keeps a value the user already set.
    setenv("SDL_WAVE_TRUNCATION", "strict", 0);
}

PictureSize AtLeast(int width, int height)
{
    // A maximum of INT_MAX marks an "at least" size, which Wanted recognises.
    return {width, height, INT_MAX, INT_MAX};
}

PictureSize AtMost(int width, int height)
{
    return {1, 1, width, height};
}

std::string FullPath(const char* path)
{
    char folder[PATH_MAX];
    // An absolute path, or one whose working folder cannot be read, is returned as given.
    if (path[0] == '/' || !getcwd(folder, sizeof folder))
        return path;
    return std::string(folder) + "/" + path;
}

[[noreturn]] static void Die(const char* what, const char* path, const std::string& reason)
{
    std::fprintf(stderr, "rockjaw: %s \"%s\" (%s): %s\n", what, path, FullPath(path).c_str(),
                 reason.c_str());
    std::exit(1);
}

// Reads to the end, or stops after `largest` bytes: with `startOnly` keeping
// them, else failing with EFBIG (a file that grew past its size as looked at).
static bool ReadAll(int fd, long long largest, bool startOnly, std::string* bytes)
{
    // Reads in 64 KiB blocks. Because a block is appended before the check, a file that grew is
    // caught at most one block past the cap.
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes->append(block, got);
        // Exactly `largest` bytes still passes. For example, with largest 100 and a 150-byte file,
        // startOnly keeps the first 100 bytes; otherwise the read fails with EFBIG.
        if (static_cast<long long>(bytes->size()) <= largest)
            continue;
        if (startOnly) {
            bytes->resize(largest);
            return true;
        }
        errno = EFBIG;
        return false;
    }
}

static std::string ReadRegular(const char* path, long long largest, bool startOnly,
                               std::string* bytes)
{
    // O_NONBLOCK makes opening a FIFO with no writer return at once, so fstat can refuse it.
    // O_CLOEXEC keeps the descriptor out of any program started later.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat status;
    std::string fault;
    if (fstat(fd, &status) != 0)
        fault = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        fault = std::strerror(EISDIR);
    else if (!S_ISREG(status.st_mode))
        fault = "not a regular file";
    else if (!startOnly && status.st_size > largest)
        fault = std::strerror(EFBIG);
    else if (!ReadAll(fd, largest, startOnly, bytes))
        fault = std::strerror(errno);
    // Reached on every path after a successful open, so the descriptor is always closed; an empty
    // fault means success.
    close(fd);
    return fault;
}

std::string ReadRegularFile(const char* path, long long largest, std::string* bytes)
{
    return ReadRegular(path, largest, false, bytes);
}

std::string ReadRegularFileStart(const char* path, long long count, std::string* bytes)
{
    return ReadRegular(path, count, true, bytes);
}

static std::string ReadOrDie(const char* path)
{
    std::string bytes;
    // The cap applies to every picture and sound alike.
    const std::string fault = ReadRegularFile(path, kMaxFileBytes, &bytes);
    if (!fault.empty())
        Die("cannot load", path, fault);
    if (bytes.empty()) // SDL would only say that it was given nothing to read
        Die("cannot load", path, "the file is empty");
    return bytes;
}

static long long LittleEndian(const std::string& bytes, size_t at, int size)
{
    long long value = 0;
    // Builds the value from the highest byte down; for example, bytes 0x40 0x01 at size 2 give
    // 0x0140, which is 320.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct BmpHeader {
    long long width, height, bitsPerPixel, compression, headerBytes;
};

enum HeaderKind { kNotBmp, kCutOffHeader, kBmpHeader };

// Whether the bytes begin like a BMP SDL would read, and its header if whole.
// SDL reads a header the file ends inside of as if zeros followed: an
// unchecked size, so the header must be whole to be judged.
static HeaderKind ParseBmpHeader(const std::string& bytes, BmpHeader* header)
{
    // A 14-byte file header comes first, then an info header whose first 4 bytes give its own
    // size. In the 40-byte form, width is at 18, height at 22, bits per pixel at 28 and
    // compression at 30.
    const size_t kFileHeaderBytes = 14;
    const size_t kOs2HeaderEnd = kFileHeaderBytes + 12;
    const size_t kInfoHeaderEnd = kFileHeaderBytes + 40;
    if (bytes.compare(0, 2, "BM") != 0)
        return kNotBmp;
    // These 18 bytes are enough to read the info header's size field at offsets 14 to 17.
    if (bytes.size() < kFileHeaderBytes + 4)
        return kCutOffHeader;
    const long long infoBytes = LittleEndian(bytes, kFileHeaderBytes, 4);
    const long long headerBytes = kFileHeaderBytes + infoBytes;
    // In this form, width is at 18, height at 20 and bits per pixel at 24, and there is no
    // compression field.
    if (infoBytes == 12) { // the old OS/2 header: 16-bit sizes
        if (bytes.size() < kOs2HeaderEnd)
            return kCutOffHeader;
        *header = {LittleEndian(bytes, 18, 2), LittleEndian(bytes, 20, 2),
                   LittleEndian(bytes, 24, 2), 0, headerBytes};
        return kBmpHeader;
    }
    // Any size below 40 other than 12 is not a header SDL reads.
    if (infoBytes < 40)
        return kNotBmp;
    // The whole 40-byte header must be present. Width and height are then read as signed 32-bit
    // values, so a negative height stays negative.
    if (bytes.size() < kInfoHeaderEnd)
        return kCutOffHeader;
    *header = {static_cast<int32_t>(LittleEndian(bytes, 18, 4)),
               static_cast<int32_t>(LittleEndian(bytes, 22, 4)), LittleEndian(bytes, 28, 2),
               LittleEndian(bytes, 30, 4), headerBytes};
    return kBmpHeader;
}

std::string BmpHeaderFault(const std::string& bytes)
{
    BmpHeader header;
    const HeaderKind kind = ParseBmpHeader(bytes, &header);
    if (kind == kCutOffHeader)
        return "the file ends inside its header, at " + std::to_string(bytes.size()) + " bytes";
    if (kind == kNotBmp)
        return "";
    const long long width = header.width;
    const long long height = std::llabs(header.height); // negative: stored top row first
    char claim[120];
    std::snprintf(claim, sizeof claim, "the header claims %lldx%lld pixels at %lld bits", width,
                  height, header.bitsPerPixel);
    // The product is only computed once both sides are at most 32767, so it stays far inside a
    // long long.
    if (width < 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        return std::string(claim) + ", more than any picture the game can use";
    const long long fileBytes = static_cast<long long>(bytes.size());
    // Compression values 1 and 2 are the BMP run-length forms, 8-bit and 4-bit.
    const bool runLength = header.compression == 1 || header.compression == 2;
    // Rows are padded to 4 bytes; for example, 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32
    // bytes.
    const long long rowBytes = (width * header.bitsPerPixel + 31) / 32 * 4;
    // Run-length data cannot be sized from the header, so only a ceiling is checked: 128 pixels
    // per file byte, which is 255 per two bytes rounded up. Uncompressed rows must fit in the
    // bytes after the headers.
    const bool fits = runLength ? width * height <= fileBytes * kMaxPixelsPerRleByte
                                : rowBytes * height <= fileBytes - header.headerBytes;
    if (fits)
        return "";
    char more[60];
    std::snprintf(more, sizeof more, ", more than the file's %lld bytes hold", fileBytes);
    return std::string(claim) + more;
}

static std::string SizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

static std::string Wanted(const PictureSize& needed)
{
    // An AtLeast size has maxWidth INT_MAX; any other size is reported by its maximum.
    if (needed.maxWidth == INT_MAX)
        return "at least " + SizeText(needed.minWidth, needed.minHeight);
    return "at most " + SizeText(needed.maxWidth, needed.maxHeight);
}

static bool Fits(const SDL_Surface* picture, const PictureSize& needed)
{
    return picture->w >= needed.minWidth && picture->h >= needed.minHeight &&
           picture->w <= needed.maxWidth && picture->h <= needed.maxHeight;
}

SDL_Surface* LoadPictureOrDie(const char* path, PictureSize needed)
{
    const std::string bytes = ReadOrDie(path);
    const std::string fault = BmpHeaderFault(bytes);
    if (!fault.empty())
        Die("cannot load", path, fault);
    SDL_Surface* picture =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!picture)
        Die("cannot load", path, SDL_GetError());
    // The size is judged on the decoded surface, after SDL has accepted the file.
    if (!Fits(picture, needed))
        Die("cannot use", path,
            "the picture is " + SizeText(picture->w, picture->h) + ", the game needs " +
                Wanted(needed));
    return picture;
}

Mix_Chunk* LoadSoundOrDie(const char* path)
{
    const std::string bytes = ReadOrDie(path);
    Mix_Chunk* sound =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    // Mix_GetError gives the mixer's reason, for example a cut-off WAV that AskSdlForWholeFiles
    // made it refuse.
    if (!sound)
        Die("cannot load", path, Mix_GetError());
    return sound;
}
