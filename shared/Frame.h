#ifndef ROCKJAW_SHARED_FRAME_H
#define ROCKJAW_SHARED_FRAME_H

#include <SDL.h>

class GameEngine;
struct Session;

// What a program gives the frame it runs: where the player's keys come from,
// how its events are drained, its own marks on the finished frame, and how
// the frame is shown. Any of them may be nullptr: no keys, no events, no
// marks, nothing shown.
struct FrameHost {
    Uint8 (*playerKeys)();                 // the game keys the player holds now
    void (*drainEvents)();                 // empties the program's events (DrainSdlEvents)
    void (*drawMarks)(GameEngine* engine); // over the switches' marks
    void (*present)(GameEngine* engine);   // FlipScreen, as a rule
    // A live session closed on a long play (kSessionCloseFrames), just
    // before the next one starts: the program keeps its replay.
    void (*sessionClosed)(const Session& closed);
};

// A copy of the engine's screen as drawn so far, to put back or dim later;
// the caller frees it.
SDL_Surface* CopyOfScreen(const GameEngine* engine);

// Shows the finished frame: SDL_Flip of the engine's screen.
void FlipScreen(GameEngine* engine);

// Empties SDL's event queue: each event goes to the switches, then to `also`.
void DrainSdlEvents(void (*also)(const SDL_Event& event));

// One frame, as every program runs it: a live session closed on a long play
// and the next one started, the session's keys to HandleKeys (the player's,
// kept, or the replay's), the events drained, the background and
// the world, the tally, the study's moves (shared/Study.h), the switches',
// the study's and the program's marks, and the finished frame shown. Paused,
// or a replay held, only the events and the screen held; hidden, only the
// events.
void RunFrame(GameEngine* engine, const FrameHost& host);

// A frame of a session nobody sees: the session's keys and the whole world,
// on an engine without a screen, no events drained. It ends on exactly the
// state, score, high score and sounds of a drawn frame.
void RunUndrawnFrame();

// While one lives, the frames run are not heard: the sound device waits, and
// the squashes the rules start meanwhile are stopped before it plays them.
class Unheard {
public:
    Unheard();
    ~Unheard();
    Unheard(const Unheard&) = delete;
    Unheard& operator=(const Unheard&) = delete;
};

#endif
