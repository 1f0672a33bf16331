// The checker process: `rockjaw-hall --checker`, one of the pool's
// (hall/Checkers.h), with the world and the rules to itself.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "hall/Check.h"
#include "hall/Checkers.h"

// Reads exactly `length` bytes: false when the input ends or fails first.
static bool ReadExactly(char* into, size_t length)
{
    // read may return fewer bytes than asked for, so the loop keeps reading into the rest of the
    // buffer.
    size_t got = 0;
    while (got < length) {
        const ssize_t step = read(STDIN_FILENO, into + got, length - got);
        // End of input before `length` bytes, or an error other than an interrupted call, gives
        // false; EINTR is retried.
        if (step == 0 || (step < 0 && errno != EINTR))
            return false;
        if (step > 0)
            got += static_cast<size_t>(step);
    }
    return true;
}

static bool WriteAll(const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        // A partial write is resumed from where it stopped.
        const ssize_t step = write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (step < 0 && errno != EINTR)
            return false;
        if (step > 0)
            written += static_cast<size_t>(step);
    }
    return true;
}

static std::string Answer(const std::string& bytes)
{
    Replay replay;
    const std::string fault = DecodeReplay(bytes, &replay);
    if (!fault.empty())
        return "refused " + fault + "\n";
    RunTally tally;
    const std::string overran = PlayUndrawn(replay, kMostCheckCpuSeconds, &tally);
    if (!overran.empty())
        return "overran " + overran + "\n";
    // This field order is the one the pool's ReadAnswer parses: frames, games, best score, score,
    // high score, seed, fingerprint, best game first, best game end.
    return "proved " + std::to_string(tally.frames) + " " + std::to_string(tally.games) + " " +
           std::to_string(tally.bestScore) + " " + std::to_string(tally.score) + " " +
           std::to_string(tally.highScore) + " " + std::to_string(replay.seed) + " " +
           RunFingerprint(replay, tally) + " " + std::to_string(tally.bestGameFirst) + " " +
           std::to_string(tally.bestGameEnd) + "\n";
}

int RunChecker()
{
    for (;;) {
        unsigned char prefix[4];
        // The first byte is read alone so that input ending before a request is a clean exit (0),
        // while input ending inside the length prefix is an error (1).
        const ssize_t first = read(STDIN_FILENO, prefix, 1);
        if (first == 0)
            return 0; // the input ended between requests: the pool is done with it
        if (first < 0 && errno == EINTR)
            continue;
        if (first < 0 || !ReadExactly(reinterpret_cast<char*>(prefix) + 1, sizeof prefix - 1))
            return 1;
        uint32_t length = 0;
        // A little-endian 4-byte length: the bytes 10 00 00 00 give 16.
        for (int at = 0; at < 4; ++at)
            length |= static_cast<uint32_t>(prefix[at]) << (8 * at);
        // A length past the largest replay file ends the process; the pool then sees its output
        // end.
        if (length > kLargestReplayFile)
            return 1;
        std::string bytes(length, '\0');
        if (!ReadExactly(&bytes[0], length) || !WriteAll(Answer(bytes)))
            return 1;
    }
}
