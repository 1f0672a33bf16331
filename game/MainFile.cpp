/*
 * Holds the game's shared state (counters, pictures, the squish sound, the three boulder rows and
 * the bug slots) and starts it. GameStart takes the seed, loads every file, asks the platform for
 * the high score and then calls StartWorld. StartWorld puts every counter and actor back to its
 * program-load value, so every start from the same seed begins alike.
 */
#include "game/MainFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "actors/Geometry.h"
#include "engine/AudioFormat.h"
#include "engine/Files.h"
#include "engine/GameEngine.h"
#include "game/Platform.h"
#include "game/Random.h"

int maxbugs = kBugSlots;
int NumBug = 0;
int GameOver = 2;
int fFrame = 1;
int points = 0;
int reduce = 0;
int bugC = 0;
int HighScore = 0;

SDL_Surface* BitBoulder = nullptr;
SDL_Surface* BKG = nullptr;
SDL_Surface* BitBug00 = nullptr;
SDL_Surface* BitBug01 = nullptr;
SDL_Surface* BitBug02 = nullptr;
SDL_Surface* BitBug03 = nullptr;
SDL_Surface* BitDead = nullptr;
SDL_Surface* BitBlack = nullptr;
SDL_Surface* BitSplash = nullptr;
SDL_Surface* BitDeadPlayer = nullptr;
Mix_Chunk* Squish = nullptr;

Boulder BoulderSet0;
Boulder BoulderSet1;
Boulder BoulderSet2;
class Bug Bug[kBugSlots];
Boulder* const BoulderRows[3] = {&BoulderSet0, &BoulderSet1, &BoulderSet2};
WorldStart worldStart;

unsigned MillisecondTicks()
{
    using namespace std::chrono;
    // Steady-clock milliseconds cut down to unsigned, so the count wraps around.
    return static_cast<unsigned>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

static void KeepNoHighScore(int*) {}
static void SaveNoHighScore(int) {}

// By default the seed is the millisecond count, and the high score is neither loaded nor saved.
Platform platform = {MillisecondTicks, KeepNoHighScore, SaveNoHighScore};

// SDL's format codes hold the sample's size in bits in their low byte.
static_assert((AUDIO_S16LSB & 0xFF) == kSampleBits, "the mixer's samples are kSampleBits wide");

// Without a device the game plays on silently, and needs no sound.
static bool OpenAudio()
{
    // Zero means success. On failure Squish stays null, because LoadGameFiles then skips loading
    // the sound.
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16LSB, kAudioChannels, kMixerChunkSamples) == 0)
        return true;
    std::fprintf(stderr, "rockjaw: playing without sound: cannot open the audio device: %s\n",
                 Mix_GetError());
    return false;
}

// A living bug's sheet: four cells a row, one row per heading its kind shows.
static PictureSize BugSheet(int rows)
{
    // With two rows that gives four cells' width by twice kBugHeight.
    return AtLeast((kBugLastColumn + 1) * kBugWidth, rows * kBugHeight);
}

// The rows are zero-filled at program load, and the bug slots built by the
// bug's constructor over zeros.
static void ResetActors()
{
    for (Boulder* row : BoulderRows)
        std::memset(static_cast<void*>(row), 0, sizeof *row);
    for (class Bug& slot : Bug) {
        std::memset(static_cast<void*>(&slot), 0, sizeof slot);
        new (&slot) class Bug();
    }
}

void StartWorld(unsigned seed, int highScore)
{
    // Each counter gets the value it is given at program load above.
    maxbugs = kBugSlots;
    NumBug = 0;
    GameOver = 2;
    fFrame = 1;
    points = 0;
    reduce = 0;
    bugC = 0;
    ResetActors();
    SeedRandom(seed);
    HighScore = highScore;
    // worldStart records what this world was started from: the seed and the high score.
    worldStart = {seed, highScore};
}

static void LoadGameFiles(GameEngine* engine)
{
    AskSdlForWholeFiles();
    // Init comes first, so every picture below is loaded after the 32-bit video mode is set.
    engine->Init(kFieldWidth, kFieldHeight, 32, 0);
    SDL_WM_SetCaption("Rockjaw", "Rockjaw");
    const bool audio = OpenAudio();
    BitBoulder = LoadPictureOrDie("data/boulder.dat", AtLeast(kJawSize, kJawSize));
    BKG = LoadPictureOrDie("data/BKG.dat", AtLeast(kFieldWidth, kFieldHeight));
    BitBug00 = LoadPictureOrDie("data/Bug00.dat", BugSheet(2)); // heading up, heading down
    BitBug01 = LoadPictureOrDie("data/Bug01.dat", BugSheet(1));
    BitBug02 = LoadPictureOrDie("data/Bug02.dat", BugSheet(1));
    BitBug03 = LoadPictureOrDie("data/Bug03.dat", BugSheet(1));
    BitDead = LoadPictureOrDie("data/Dead.dat", AtLeast(kBugWidth, kBugHeight));
    BitBlack = LoadPictureOrDie("data/Black.dat", AtLeast(1, 1));
    BitSplash =
        LoadPictureOrDie("data/Splash.dat", AtMost(kFieldWidth - kTitleX, kFieldHeight - kTitleY));
    BitDeadPlayer = LoadPictureOrDie("data/DeadPlayer.dat", AtLeast(kBugWidth, kBugHeight));
    if (audio)
        Squish = LoadSoundOrDie("data/squish.wav");
}

// Nothing between the seed and the world's start draws a random number.
void GameStart(GameEngine* engine)
{
    const unsigned seed = platform.seed();
    LoadGameFiles(engine);
    int highScore = 0;
    // The high score is asked for after the files are loaded and before StartWorld stores it.
    platform.loadHighScore(&highScore);
    StartWorld(seed, highScore);
}

void BackGround(GameEngine* engine)
{
    if (GameOver == 2) {
        // A tile declared as 1 × 1 over 800 × 600 gives 801 columns and 601 rows of copies,
        // starting from y = −1. TileBkg draws them as one fill when the picture really is one
        // opaque pixel.
        engine->TileBkg(BitBlack, 1, 1, 800, 600);
        engine->DrawImage(BitSplash, kTitleX, kTitleY, 0);
    } else {
        engine->DrawImage(BKG, 0, 0, 0);
    }
}
