#ifndef ROCKJAW_DESKTOP_HIGHSCOREPATH_H
#define ROCKJAW_DESKTOP_HIGHSCOREPATH_H

#include <string>

// Where the high score is kept. A game played from a folder of its own that
// it may write keeps "GameEngine.dat" there; an installed game, or one whose
// folder is read-only, keeps it per user in XDG_DATA_HOME/rockjaw/, which
// defaults to HOME/.local/share. A variable that is unset, empty or not an
// absolute path is ignored; without a usable HOME the home folder of the
// user's account is taken, and without that the game folder's file.
// `gameFolder` is one of the codes of EnterGameFolder; the three strings may
// be null.
std::string ChooseHighScorePath(int gameFolder, bool gameFolderWritable, const char* xdgDataHome,
                                const char* home, const char* accountHome);

// Start-up's choice for the game folder just entered, from the environment;
// the file the high score is read from and written to from then on.
void PlaceHighScore(int gameFolder);

// The chosen file; "GameEngine.dat" in the working directory until
// PlaceHighScore chooses.
const char* HighScorePath();

#endif
