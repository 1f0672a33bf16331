#ifndef ROCKJAW_GAME_RULESVERSION_H
#define ROCKJAW_GAME_RULESVERSION_H

// The rules' version: raised whenever a change to the rules would make a
// recorded session play differently, so that every replay names the rules it
// was made with and another version's is refused instead of going astray.
const unsigned kRulesVersion = 1;

#endif
