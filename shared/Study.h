#ifndef ROCKJAW_SHARED_STUDY_H
#define ROCKJAW_SHARED_STUDY_H

#include <SDL.h>

#include <cstddef>
#include <string>

#include "shared/Replay.h"

class FramePacer;
class GameEngine;

// A replay watched as one studies it: held on a frame and stepped, played
// slower or faster, moved back or forth, and taken over. The hold is the
// watcher's own and not the game's pause: it holds any screen (the title, a
// game, the game-over screen) and shows the frame as it is, with a mark,
// while P still pauses the game in play, dimmed, as it always does. Both
// programs act on it between frames; its pace reaches them through their
// FramePacer.

// The paces a replay is watched at, in FramePacer's quarters, slowest first:
// a quarter, half, once, twice, four and eight times 60 frames a second.
const int kStudyPaces[] = {1, 2, 4, 8, 16, 32};
const int kStudyPaceCount = sizeof kStudyPaces / sizeof kStudyPaces[0];
const int kNormalStudyPace = 2; // kStudyPaces[kNormalStudyPace] is kNormalPace

// A jump moves the replay this far back or forth.
const int kJumpSeconds = 10;

struct Study {
    int pace = kNormalStudyPace;        // index into kStudyPaces
    int held = 0;                       // the replay stands on its frame
    int steps = 0;                      // frames to play while held
    long jumpFrames = 0;                // a jump asked for during the frame
    SDL_Surface* heldPicture = nullptr; // the frame held, as drawn, under the marks
};
extern Study study;

// Plays the replay from its start, watched at its own pace and not held.
void WatchReplay(const Replay& replay);

// Back to the own pace, not held, nothing asked for.
void ResetStudy();

// Whether the session is a replay played back, which the study acts on.
bool Watching();

void HoldStudy(int held);
void ToggleStudyHold();

// Holds the replay and plays one frame more.
void StepStudy();

// One pace slower (-1) or faster (1), within kStudyPaces.
void ChangeStudyPace(int by);

// The replay's pace as a word for its mark and the page: "1/4x" … "8x".
std::string StudyPaceName();

// Plays the replay without drawing and unheard to where `frame` of its frames
// are played (at most all of them), from its start again when that lies
// behind. The world and the session's tally end as playing straight there
// leaves them.
void SeekStudy(size_t frame);

// Asks for a jump of `seconds` (back when negative) from the frame shown: the
// replay moves between frames, so that the next frame shown is that many
// seconds' frames on from the one shown now, within the replay. A held replay
// shows that frame and stays held.
void JumpStudy(int seconds);

// Makes a jump asked for: the frame loop calls it after each frame, and a
// program that asks between frames may call it at once.
void MoveStudy();

// Hands the player the world of the frame shown: the replay's keys stop and
// the player's keys play on from there, in a practice session that records
// nothing and keeps no best.
void TakeOver();

// The pace frames fall due at: the study's while a replay plays, not held;
// otherwise the normal one (a held replay still draws its frame and marks at
// 60 a second, so a step shows at once).
int StudyPace();

// Sets the pacer to StudyPace, when it differs.
void FollowStudyPace(FramePacer* pacer, double now);

// Whether the frame loop holds the world now: a held replay with no step
// owed. Nothing changes.
bool StudyHoldsFrame();

// Once a frame, before it would play: false when the study holds it; a step
// owed is counted as played.
bool PlaysStudiedFrame();

// Once a frame, after it played (`played`) or was held: a jump asked for is
// made; while held, the frame just played is kept, or the one kept is put
// back on the screen under the marks.
void EndStudiedFrame(GameEngine* engine, bool played);

// What the study's mark says over the frame: "Practice" in a practice
// session; while a replay plays, whether it is held (at which frame of how
// many) and its pace when not 1x. Empty while nothing of it shows, as while
// a replay plays straight at its own pace.
std::string StudyMark();

// Draws the mark at the bottom right of the finished frame.
void DrawStudyMark(GameEngine* engine);

#endif
