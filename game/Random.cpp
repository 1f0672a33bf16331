#include "game/Random.h"

#include <cstdint>

// glibc's default generator: additive feedback over 31 words,
// r[i] = r[i-3] + r[i-31], seeded by the 16807 LCG modulo 2^31 - 1 and run
// 310 steps before its first number.
static const int kWords = 31;
static const int kSeparation = 3;
static const int kWarmUpSteps = 10 * kWords;

struct RandomState {
    int32_t words[kWords];
    int front = kSeparation, rear = 0;
};

static int32_t Step(RandomState* state)
{
    const uint32_t sum = static_cast<uint32_t>(state->words[state->front]) +
                         static_cast<uint32_t>(state->words[state->rear]);
    state->words[state->front] = static_cast<int32_t>(sum);
    state->front = (state->front + 1) % kWords;
    state->rear = (state->rear + 1) % kWords;
    return static_cast<int32_t>(sum >> 1);
}

static RandomState Seeded(unsigned seed)
{
    RandomState state;
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    state.words[0] = word;
    for (int i = 1; i < kWords; ++i) {
        // 16807 × word modulo 2^31 - 1 without overflow (Schrage's method),
        // with glibc's sizes: 64-bit quotient and remainder, a 32-bit result.
        const int64_t high = word / 127773, low = word % 127773;
        word = static_cast<int32_t>(16807 * low - 2836 * high);
        if (word < 0)
            word += 2147483647;
        state.words[i] = word;
    }
    for (int i = 0; i < kWarmUpSteps; ++i)
        Step(&state);
    return state;
}

// Unseeded, glibc's rand runs as if seeded with 1.
static RandomState state = Seeded(1);

void SeedRandom(unsigned seed)
{
    state = Seeded(seed);
}

int DrawRandom()
{
    return Step(&state);
}
