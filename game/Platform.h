#ifndef ROCKJAW_GAME_PLATFORM_H
#define ROCKJAW_GAME_PLATFORM_H

// What the game asks of the program it runs in, and nothing more: the seed
// at start-up and a place to keep the best score. The program sets these
// before GameStart; the defaults seed from the clock and keep no score.
struct Platform {
    unsigned (*seed)();                // seeds the rules' generator once, at start-up
    void (*loadHighScore)(int* value); // at start-up: sets *value when a best is kept
    void (*saveHighScore)(int value);  // every game-over frame that shows a new best
};
extern Platform platform;

#endif
