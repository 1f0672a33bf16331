/*
 * Runs one frame of the game's rules and drawing for whichever screen GameOver selects: 0 while
 * playing, 1 on the game-over screen with the world still moving, 2 on the title. UpdateWorld
 * draws the bugs and boulders, resolves the boulders' hits, spawns and recycles enemies, advances
 * the frame counter and draws the score. Before that, GameLoop sets reduce from the score to
 * shorten the gap between spawns.
 */
#include "actors/Geometry.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "game/Platform.h"

static int PointsFor(int type)
{
    switch (type) {
    case 0:
        return 10;
    case 1:
        return 50;
    case 2:
        return 25;
    default:
        return 0; // the player scores nothing for being squashed
    }
}

static void UpdateBugsInState(GameEngine* engine, int state)
{
    // Slot 0, the player, is updated after the enemies, so it is drawn over those in the same
    // state.
    for (int slot = 1; slot < NumBug; ++slot)
        if (Bug[slot].state == state)
            Bug[slot].Update(engine);
    if (Bug[0].state == state)
        Bug[0].Update(engine);
}

static void Squash(int slot)
{
    points += PointsFor(Bug[slot].type);
    Bug[slot].Kill();
    Mix_PlayChannelTimed(0, Squish, 0, -1); // without a sound device it refuses a null chunk
}

// Sets the bug against the inner face of the one jaw it touches.
static void PushAside(int slot, int answer)
{
    // An answer of 1 or 2 picks row 0, 3 or 4 picks row 1, and 5 or 6 picks row 2. An odd answer
    // means the left jaw, so 3 places the bug just right of row 1's left jaw.
    const Boulder& row = *BoulderRows[(answer - 1) / 2];
    if (answer % 2 == 1)
        Bug[slot].x = row.left.x + kJawSize;
    else
        Bug[slot].x = row.right.x - kBugWidth;
}

static void ApplyBoulderHits()
{
    for (int slot = 0; slot < maxbugs; ++slot) {
        const int answer = BHitBug(slot);
        // BHitBug is asked about every slot, but only a living bug with a positive answer is acted
        // on, and an answer of 10 squashes it.
        if (Bug[slot].state != 1 || answer <= 0)
            continue;
        if (answer == 10)
            Squash(slot);
        else
            PushAside(slot, answer);
    }
}

static void RunSpawnStep()
{
    // bugC runs from 0 to 5, so each cycle of six spawns gives: one A, A with C twice, one A, A
    // with C, then a B.
    switch (bugC) {
    case 0:
    case 3:
        CreateA(BitBug00);
        break;
    case 1:
    case 2:
    case 4:
        CreateA(BitBug00);
        CreateC(BitBug02);
        break;
    default:
        CreateB(BitBug01);
        break;
    }
}

static void Spawn()
{
    // With reduce at 0, a spawn step runs on every kSpawnInterval-th frame; each point of reduce
    // shortens that gap by one frame.
    if (NumBug < maxbugs && fFrame % (kSpawnInterval - reduce) == 0) {
        RunSpawnStep();
        bugC += 1;
        if (bugC > 5)
            bugC = 0;
    }
}

static void RecycleIfNoEnemyLives()
{
    for (int slot = 1; slot < maxbugs; ++slot)
        if (Bug[slot].state == 1)
            return;
    // When no enemy is alive, every enemy slot is sent off the field and NumBug drops back to 1.
    ResetAllBugs();
}

static void AdvanceFrameCounter()
{
    fFrame = fFrame == kLastFrame ? 1 : fFrame + 1;
}

// The high score is raised after it is drawn, so a new one shows a frame later.
static void DrawScoreLines(GameEngine* engine)
{
    engine->DText("Score:", 600, 0, 0);
    engine->DrawNum(points, 650, 20);
    engine->DText("High Score:", 600, 40, 0);
    engine->DrawNum(HighScore, 650, 60);
    if (points > HighScore)
        HighScore = points;
}

static void UpdateWorld(GameEngine* engine)
{
    UpdateBugsInState(engine, -1); // the dead lie under the living
    UpdateBugsInState(engine, 1);
    for (Boulder* row : BoulderRows) // over the bugs, top to bottom
        row->Update(engine);
    ApplyBoulderHits();
    if (Bug[0].state != 1)
        GameOver = 1;
    CheckBugs();
    Spawn();
    RecycleIfNoEnemyLives();
    AdvanceFrameCounter();
    DrawScoreLines(engine);
}

static void DrawGameOver(GameEngine* engine)
{
    engine->DText("GAME OVER!", 300, 50, 0);
    engine->DText("Your Score Was:", 280, 440, 0);
    engine->DrawNum(points, 300, 460);
    // DrawScoreLines has already raised HighScore to points, so a new record shows up here as
    // points equal to HighScore. It is then handed to platform.saveHighScore on every game-over
    // frame.
    if (points >= HighScore && points > 0) {
        engine->DText("A New Highscore!", 280, 250, 0);
        platform.saveHighScore(points);
    }
}

static void DrawTitleLines(GameEngine* engine)
{
    engine->DText("Q - Crush Top Boulders", 100, 460, 0);
    engine->DText("A - Crush Middle Boulders", 100, 480, 0);
    engine->DText("Z - Crush Bottom Boulders", 100, 500, 0);
    engine->DText("Arrow Keys - Move Player", 400, 480, 0);
}

void GameLoop(GameEngine* engine)
{
    reduce = points / kPointsPerFrameOff;
    if (reduce > kMostFramesOff)
        reduce = kMostFramesOff;
    if (GameOver == 0 || GameOver == 1)
        UpdateWorld(engine);
    if (GameOver == 1)
        DrawGameOver(engine);
    if (GameOver == 2)
        DrawTitleLines(engine);
}
