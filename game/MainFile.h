#ifndef ROCKJAW_GAME_MAINFILE_H
#define ROCKJAW_GAME_MAINFILE_H

#include <SDL.h>
#include <SDL_mixer.h>

#include "actors/Boulder.h"
#include "actors/Bug.h"

class GameEngine;

// The game's whole state: globals that the rules read and write directly.
extern int maxbugs;  // slots in the bug table; slot 0 is the player
extern int NumBug;   // slots handed out since the table was last reset
extern int GameOver; // the screen: kPlayingScreen, kGameOverScreen or kTitleScreen
extern int fFrame;   // frame counter, 1 … kLastFrame
extern int points;
extern int reduce; // frames taken off the spawn interval
extern int bugC;   // step 0 … 5 of the spawn cycle
extern int HighScore;

// GameOver's screens, by name for the code around the rules.
const int kPlayingScreen = 0;
const int kGameOverScreen = 1;
const int kTitleScreen = 2;

extern SDL_Surface* BitBoulder;
extern SDL_Surface* BKG;
extern SDL_Surface* BitBug00;
extern SDL_Surface* BitBug01;
extern SDL_Surface* BitBug02;
extern SDL_Surface* BitBug03;
extern SDL_Surface* BitDead;
extern SDL_Surface* BitBlack;
extern SDL_Surface* BitSplash;
extern SDL_Surface* BitDeadPlayer;
extern Mix_Chunk* Squish;

// The pace of the spawns: a step every kSpawnInterval − `reduce` frames, and
// `reduce` is a frame for every kPointsPerFrameOff points, at most
// kMostFramesOff; fFrame wraps from kLastFrame to 1.
const int kSpawnInterval = 200;
const int kPointsPerFrameOff = 10;
const int kMostFramesOff = 150;
const int kLastFrame = 4000;

const int kBugSlots = 90;
extern Boulder BoulderSet0; // top row, Q
extern Boulder BoulderSet1; // middle row, A
extern Boulder BoulderSet2; // bottom row, Z
extern class Bug Bug[kBugSlots];
extern Boulder* const BoulderRows[3]; // the three rows, top to bottom

// What the world was last started with: the seed of the rules' generator
// (game/Random.h) and the high score known then.
struct WorldStart {
    unsigned seed = 0;
    int highScore = 0;
};
extern WorldStart worldStart;

// Start-up and the background. GameStart loads the game's files and starts
// the world with platform.seed and the high score platform.loadHighScore keeps.
void GameStart(GameEngine* engine);
void BackGround(GameEngine* engine);
unsigned MillisecondTicks();

// Puts every global, row and bug slot as program load leaves them (the rows'
// opening counters too), seeds the rules' generator and sets the high score:
// a new session starts here, at start-up or inside a running program.
// Pictures, the sound and the engine stay as they are.
void StartWorld(unsigned seed, int highScore);

// Spawners: each fills slot NumBug with a new enemy.
void CreateA(SDL_Surface* picture);
void CreateB(SDL_Surface* picture);
void CreateC(SDL_Surface* picture);

// Screens, controls and resets.
void HandleKeys();
void StartGame();
void EGame();
void ResetAllBugs();

// Rules.
void CheckBugs();
int BHitBug(int slot);

// The world update and the texts of one frame.
void GameLoop(GameEngine* engine);

#endif
