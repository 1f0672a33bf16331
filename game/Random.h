#ifndef ROCKJAW_GAME_RANDOM_H
#define ROCKJAW_GAME_RANDOM_H

// The rules' random numbers: glibc's rand, number for number from the same
// seed, in a state of the rules' own. No library, thread or C library of
// the program can move it, so a seed deals the same bugs in every program.

// As srand: seed 0 is taken as 1.
void SeedRandom(unsigned seed);

// As rand: 0 … 2^31 − 1.
int DrawRandom();

#endif
