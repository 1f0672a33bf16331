/*
 * Turns key presses into replay-study actions while a --play replay is on screen. HandleWatchKey
 * filters each event, and ActOnWatchKey maps the key it lets through to one study call.
 */
#include "desktop/Watch.h"

#include "desktop/Recording.h"
#include "shared/Study.h"
#include "shared/Switches.h"

static bool IsSwitchKey(SDLKey key)
{
    return key == switches.pauseKey || key == switches.muteKey;
}

static void ActOnWatchKey(SDLKey key)
{
    switch (key) {
    case SDLK_SPACE:
    case SDLK_k:
        ToggleStudyHold();
        break;
    case SDLK_PERIOD:
        StepStudy();
        break;
    case SDLK_j:
        JumpStudy(-kJumpSeconds);
        break;
    case SDLK_l:
        JumpStudy(kJumpSeconds);
        break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        ChangeStudyPace(-1);
        break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        ChangeStudyPace(1);
        break;
    case SDLK_t:
        TakeOver();
        break;
    default:
        break;
    }
}

void HandleWatchKey(const SDL_Event& event)
{
    // Only key-down events count, and only while a replay plays and Watching() holds. A key the
    // settings gave to pause or mute stays with that switch, even when it is also a study key.
    if (event.type != SDL_KEYDOWN || recording.mode != kPlayReplay || !Watching() ||
        IsSwitchKey(event.key.keysym.sym))
        return;
    ActOnWatchKey(event.key.keysym.sym);
}
