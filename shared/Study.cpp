#include "shared/Study.h"

#include <algorithm>

#include "actors/Geometry.h"
#include "engine/GameEngine.h"
#include "shared/Frame.h"
#include "shared/FramePacer.h"
#include "shared/Session.h"
#include "shared/Switches.h"

Study study;

// The mark sits this far in from the field's bottom right corner, on the
// line of the switches' "Muted", below the title's lines and the pad's.
const int kMarkMargin = 4;

static void ForgetHeldPicture()
{
    SDL_FreeSurface(study.heldPicture);
    study.heldPicture = nullptr;
}

void ResetStudy()
{
    ForgetHeldPicture();
    study = Study();
}

void WatchReplay(const Replay& replay)
{
    ResetStudy();
    StartPlayback(replay);
}

bool Watching()
{
    return session.playing;
}

void HoldStudy(int held)
{
    study.held = held;
    study.steps = 0;
    if (!held)
        ForgetHeldPicture();
}

void ToggleStudyHold()
{
    HoldStudy(!study.held);
}

// The world is about to move under the game's pause: the paused picture
// would show a frame that is no more.
static void LeaveGamePause()
{
    SetPaused(0);
}

void StepStudy()
{
    LeaveGamePause();
    study.held = 1;
    ++study.steps;
}

void ChangeStudyPace(int by)
{
    study.pace = std::clamp(study.pace + by, 0, kStudyPaceCount - 1);
}

std::string StudyPaceName()
{
    const int pace = kStudyPaces[study.pace];
    if (pace < kNormalPace)
        return "1/" + std::to_string(kNormalPace / pace) + "x";
    return std::to_string(pace / kNormalPace) + "x";
}

void SeekStudy(size_t frame)
{
    if (!Watching())
        return;
    frame = std::min(frame, session.replay.keys.size());
    Unheard quiet;
    if (frame < session.played) {
        const Replay replay = session.replay; // StartPlayback replaces the session's
        StartPlayback(replay);
    }
    while (session.played < frame)
        RunUndrawnFrame();
    LeaveGamePause();
}

void JumpStudy(int seconds)
{
    study.jumpFrames += static_cast<long>(seconds) * kFramesPerSecond;
}

// The next frame played is the one shown after the jump: the replay goes
// undrawn to the frame before it, within the replay (its last frame at most).
void MoveStudy()
{
    const long jump = study.jumpFrames;
    study.jumpFrames = 0;
    if (jump == 0 || !Watching() || session.replay.keys.empty())
        return;
    const long last = static_cast<long>(session.replay.keys.size()) - 1;
    const long before = std::clamp(static_cast<long>(session.played) + jump - 1, 0L, last);
    SeekStudy(static_cast<size_t>(before));
    if (study.held)
        study.steps = 1;
}

void TakeOver()
{
    if (!Watching())
        return;
    session.playing = 0;
    session.practice = 1;
    ResetStudy();
}

int StudyPace()
{
    return Watching() && !study.held ? kStudyPaces[study.pace] : kNormalPace;
}

void FollowStudyPace(FramePacer* pacer, double now)
{
    if (pacer->pace != StudyPace())
        pacer->SetPace(StudyPace(), now);
}

bool StudyHoldsFrame()
{
    return Watching() && study.held && study.steps == 0 && study.jumpFrames == 0 &&
           study.heldPicture;
}

// A hold asked for between frames, or under the game's pause, has no frame
// of its own yet (the screen holds the marks, or the dimmed world): the next
// frame plays, to be kept.
bool PlaysStudiedFrame()
{
    if (!Watching() || !study.held)
        return true;
    if (study.steps == 0 && study.heldPicture)
        return false;
    if (study.steps > 0)
        --study.steps;
    return true;
}

void EndStudiedFrame(GameEngine* engine, bool played)
{
    MoveStudy();
    if (!Watching() || !study.held || !engine->screen)
        return;
    if (played) {
        ForgetHeldPicture();
        study.heldPicture = CopyOfScreen(engine);
    } else if (study.heldPicture) {
        SDL_BlitSurface(study.heldPicture, nullptr, engine->screen, nullptr);
    }
}

std::string StudyMark()
{
    if (session.practice)
        return "Practice";
    if (!Watching())
        return "";
    std::string mark;
    if (study.held)
        mark = "Held " + std::to_string(session.played) + "/" +
               std::to_string(session.replay.keys.size());
    if (study.pace != kNormalStudyPace)
        mark += (mark.empty() ? "" : " ") + StudyPaceName();
    return mark;
}

void DrawStudyMark(GameEngine* engine)
{
    const std::string mark = StudyMark();
    if (mark.empty() || !engine->screen)
        return;
    const int width = kPenAdvance * static_cast<int>(mark.size()) + kGlyphSize;
    engine->DText(mark.c_str(), kFieldWidth - width - kMarkMargin,
                  kFieldHeight - kGlyphSize - kMarkMargin, 0);
}
