#include "shared/Ghost.h"

#include "actors/Geometry.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/Frame.h"
#include "shared/Session.h"

Race race;

// The ghost is this share of the player's picture over what lies beneath:
// faint, yet plain to see over the ground and the jaws.
const int kGhostShare = 2;
const int kGhostParts = 5;

std::vector<GhostStep> TrackGhost(const Replay& replay)
{
    std::vector<GhostStep> track;
    Unheard quiet;
    StartPlayback(replay);
    while (!PlaybackOver()) {
        // The cell drawn is the one current as the frame begins (a new game's
        // player starts on cell 0, as the dead one is left).
        const int column = Bug[0].sprite.frame;
        const int screenBefore = GameOver;
        RunUndrawnFrame();
        if (track.empty() && !GameStartedSince(screenBefore))
            continue;
        GhostStep step;
        step.x = static_cast<Sint16>(Bug[0].sprite.x);
        step.y = static_cast<Sint16>(Bug[0].sprite.y);
        step.column = static_cast<Uint8>(column);
        step.shown = GameOver == kPlayingScreen;
        track.push_back(step);
    }
    return track;
}

static Uint8 Mixed(Uint8 ghost, Uint8 beneath)
{
    return static_cast<Uint8>(beneath + (ghost - beneath) * kGhostShare / kGhostParts);
}

static void PutPixel(SDL_Surface* surface, int x, int y, Uint32 pixel)
{
    *reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4) =
        pixel;
}

// Pixel by pixel, by the game's own arithmetic, so that every program draws
// the same ghost: SDL's blends differ between its builds.
void DrawGhost(GameEngine* engine, const GhostStep& step)
{
    SDL_Surface* screen = engine->screen;
    SDL_Surface* picture = BitBug03; // the player's, as StartGame gives it
    if (!step.shown || !screen || !picture)
        return;
    SDL_LockSurface(screen);
    SDL_LockSurface(picture);
    for (int row = 0; row < kBugHeight; ++row)
        for (int cell = 0; cell < kBugWidth; ++cell) {
            const int x = step.x + cell, y = step.y + row;
            if (x < 0 || y < 0 || x >= screen->w || y >= screen->h)
                continue;
            Uint8 r, g, b, underR, underG, underB;
            SDL_GetRGB(ReadPixel(picture, step.column * kBugWidth + cell, row), picture->format, &r,
                       &g, &b);
            if (r == 255 && g == 0 && b == 255) // magenta: see-through
                continue;
            SDL_GetRGB(ReadPixel(screen, x, y), screen->format, &underR, &underG, &underB);
            PutPixel(
                screen, x, y,
                SDL_MapRGB(screen->format, Mixed(r, underR), Mixed(g, underG), Mixed(b, underB)));
        }
    SDL_UnlockSurface(picture);
    SDL_UnlockSurface(screen);
}

void StartRace(const Replay& replay, int highScore)
{
    EndRace();
    race.ghost = TrackGhost(replay);
    race.on = 1;
    StartLiveSession(replay.seed, highScore);
}

void EndRace()
{
    race = Race();
}

void DrawRaceGhost(GameEngine* engine)
{
    if (!race.on || !session.recording)
        return;
    if (race.start == 0 && session.games > 0)
        race.start = session.replay.keys.size();
    const size_t frame = session.replay.keys.size() - race.start;
    if (race.start > 0 && frame < race.ghost.size())
        DrawGhost(engine, race.ghost[frame]);
}
