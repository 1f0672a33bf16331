#ifndef ROCKJAW_SHARED_SESSION_H
#define ROCKJAW_SHARED_SESSION_H

#include <SDL.h>

#include <cstddef>
#include <string>

#include "shared/Replay.h"

// A session: the world from one start (a seed and the high score known) on,
// and its keys. A live session records every frame's keys and keeps its new
// bests; a session played back takes its keys from a replay and keeps
// nothing; a practice session (a replay taken over, shared/Study.h) plays on
// from the replay's frame with the player's keys, and keeps nothing either.
// Every program runs its sessions so; a new one may start at any time, inside
// a running program.
struct Session {
    int recording = 0; // keeps every frame's keys
    int playing = 0;   // the replay's keys in place of the player's
    int practice = 0;  // the player's keys on a replay's world: never a best
    Replay replay;     // recorded so far, or being played back
    size_t played = 0; // frames of the replay played back so far
    int games = 0;     // games started in the session
    int bestScore = 0; // the highest score any of them reached
    int part = 1;      // 1, or the place of a session that goes on a long play
};
extern Session session;

// A replay holds at most an hour, so a long play is cut into sessions that
// each make one: past this many frames (50 minutes) a live recording closes
// at its next title screen, or as Enter leaves its game-over screen, and the
// play goes on in the next session from there. Either way the world starts
// again as the title leaves it, which the player cannot tell from the game
// they were leaving. A game still being played when the recording reaches
// the longest replay is recorded no further.
const size_t kSessionCloseFrames = 50 * 60 * 60;

// Records the world as it was last started (by GameStart or StartWorld): a
// live session from here on.
void RecordStartedWorld();

// A live session on a fresh world: StartWorld with the seed and high score,
// then recorded.
void StartLiveSession(unsigned seed, int highScore);

// Whether the live recording closes before the frame in which the player
// holds these keys (kSessionCloseFrames).
bool SessionClosesNow(Uint8 held);

// The next session of the play: a live one on a fresh world, with the seed
// of the session closed and the high score reached, its part one more.
void StartNextSession();

// Plays the replay back on a fresh world: its seed, its high score, its keys.
void StartPlayback(const Replay& replay);

// Whether a new best of this session is kept: a live one's is, a practice
// one's is not.
bool SessionKeepsBest();

// The keys HandleKeys sees this frame, given those the player holds: the
// same, kept, when recording; the replay's when playing back (none once it is
// over).
Uint8 SessionKeys(Uint8 held);

// Whether a game started since GameOver was `screenBefore`: from the title
// or the game-over screen, the game is on.
bool GameStartedSince(int screenBefore);

// Counts a game started and the score reached, once a frame: `screenBefore`
// is GameOver as the frame began.
void TallyFrame(int screenBefore);

// True once a replay played back has no frames left.
bool PlaybackOver();

// "N frames a second", rounded: `frames` in `seconds` (none in no time).
std::string FrameRate(size_t frames, double seconds);

// The line a replay played as fast as it can ends on:
// "N frames in T s (F frames a second); score S, high score H".
std::string TimedemoLine(size_t frames, double seconds, int score, int highScore);

#endif
