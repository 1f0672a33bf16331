#ifndef ROCKJAW_DESKTOP_HIGHSCORE_H
#define ROCKJAW_DESKTOP_HIGHSCORE_H

#include <string>

// The high-score file: one signed decimal int in plain text, no line end.
extern const char* const kHighScoreFile;

// Reads the number at the start of the file (after white space). Returns 1 and
// sets *value when there is one in the 32-bit range, else 0. A FIFO, a device
// or a folder in the file's place reads as no number, at once.
int ReadHighScore(const char* path, int* value);

// Replaces the file's content with the value so that a crash at any moment
// leaves either the old content or the new: a temporary file in the same
// folder, flushed to disk, renamed over the file. An existing file keeps its
// mode; a new one gets the mode the umask gives. Returns 1 on success; on
// failure the old file is untouched.
int WriteHighScore(const char* path, int value);

// The game-over screen's save, under a lock that copies of the game in one
// folder share: writes the value unless the file already holds exactly those
// digits or a higher number (another copy's), or is a file the player may not
// write. It never waits: a value that cannot be saved now (the lock held by
// another copy, a failed write) stays pending. A new value is tried at once,
// the same one again at most four times a second. A failed write is reported
// once and play goes on.
void SaveHighScore(int value);

// Called every frame: tries a pending value again when a retry is due.
void RetryHighScore();

// Called as the game ends: saves a pending value, waiting about two seconds
// for a lock another copy holds; one line on standard error when it still
// cannot be saved and no failure was reported for it yet.
void FinishHighScore();

// Start-up's read: the file's number, if any, becomes *value. Temporary
// files left by a copy that died while saving are removed.
void LoadHighScore(int* value);

// The replay of the session that made the best score, beside the file,
// written under the folder's lock right after each new high score.
extern const char* const kBestReplayFile;
std::string BestReplayPath();

// Makes the game read its best at start-up and save it on the game-over
// screen through the two functions above.
void KeepHighScoreInFile();

#endif
