#ifndef ROCKJAW_WEB_STORAGE_H
#define ROCKJAW_WEB_STORAGE_H

// The browser keeps the high score in the page's IndexedDB, as the file
// "GameEngine.dat" (the desktop's format: one signed decimal int, plain text,
// no line end) in a folder the page mounts before the game starts, and beside
// it the replay of the session up to its latest new best, "best.rjr". A browser
// that keeps nothing (storage blocked) plays on without keeping the score.

// Makes the game read its best at start-up and keep a new one there.
void KeepHighScoreInBrowser();

// The best kept, if any, becomes *value.
void LoadStoredHighScore(int* value);

#endif
