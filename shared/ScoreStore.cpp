#include "shared/ScoreStore.h"

#include <sstream>

#include "shared/Session.h"

int ParseHighScore(const std::string& text, int* value)
{
    std::istringstream in(text);
    // Read into a local: on a number out of range the stream stores the
    // nearest limit, and the high score must then stay as it was.
    int number = 0;
    if (!(in >> number))
        return 0;
    *value = number;
    return 1;
}

std::string FormatHighScore(int value)
{
    return std::to_string(value);
}

void LoadBest(const ScoreStorage& storage, int* value)
{
    std::string text;
    if (storage.readScore(&text))
        ParseHighScore(text, value);
}

bool TextHoldsAtLeast(const std::string& text, int value)
{
    int stored = 0;
    return text == FormatHighScore(value) || (ParseHighScore(text, &stored) && stored > value);
}

static bool HoldsAtLeast(const ScoreStorage& storage, int value)
{
    std::string text;
    return storage.readScore(&text) && TextHoldsAtLeast(text, value);
}

BestSave SaveBest(const ScoreStorage& storage, int value)
{
    if (!SessionKeepsBest())
        return kBestNotKept;
    if (HoldsAtLeast(storage, value))
        return kBestAlreadyKept;
    if (!storage.writeScore(FormatHighScore(value)))
        return kBestNotWritten;
    storage.writeRun(EncodeReplay(session.replay));
    return kBestWritten;
}
