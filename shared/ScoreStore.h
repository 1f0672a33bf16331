#ifndef ROCKJAW_SHARED_SCORESTORE_H
#define ROCKJAW_SHARED_SCORESTORE_H

#include <string>

// The rules every program keeps its best score by, over a small storage that
// each backs with what it has: the desktop with its files, the browser with
// the page's IndexedDB. The score is stored as text, the format of the
// high-score file "GameEngine.dat": one signed decimal int, no line end.
// How much of the stored text a reader looks at: the start is all a reader
// of its number needs, white space before it included.
const long long kScoreTextReadBytes = 1 << 20;

struct ScoreStorage {
    int (*readScore)(std::string* text);        // 0 when nothing is kept
    int (*writeScore)(const std::string& text); // 1 when stored; else errno says why
    void (*writeRun)(const std::string& bytes); // the replay of the run that made it
};

// The number at the start of the text, after white space (as a stream's
// extraction of an int reads it). Returns 1 and sets *value when there is one
// in the 32-bit range, else 0 and *value stays.
int ParseHighScore(const std::string& text, int* value);

// The text a score is stored as: its digits, '-' before a negative one.
std::string FormatHighScore(int value);

// Whether a store holding the text keeps the value out: it holds exactly the
// value's digits, or a higher score.
bool TextHoldsAtLeast(const std::string& text, int value);

// Start-up's read: the stored number, if there is one, becomes *value.
void LoadBest(const ScoreStorage& storage, int* value);

// What a save did: nothing for a session that keeps no best (one played
// back), nothing for a store that holds as much already, a write, or a failed
// write (errno says why).
enum BestSave { kBestNotKept, kBestAlreadyKept, kBestWritten, kBestNotWritten };

// The game-over screen's save of a new best. A store never goes down: when it
// holds exactly the value's digits or a higher score (another copy's, another
// tab's), nothing is written. Else the value is written, and then the run
// that made it beside it: the session so far.
BestSave SaveBest(const ScoreStorage& storage, int value);

#endif
