// Starts as the game does (reads the high score, tidies the folder), then
// saves each score given as the game-over screen would, and ends as the game
// does (a best still pending is saved): one copy of the game.
#include <cstdlib>

#include "desktop/HighScore.h"

int main(int argc, char** argv)
{
    int highScore = 0;
    LoadHighScore(&highScore);
    for (int i = 1; i < argc; ++i)
        SaveHighScore(std::atoi(argv[i]));
    FinishHighScore();
}
