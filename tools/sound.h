#ifndef ROCKJAW_TOOLS_SOUND_H
#define ROCKJAW_TOOLS_SOUND_H

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "engine/AudioFormat.h"

struct StereoSample {
    double left, right;
};

// A short, wet squash: a burst of filtered noise falling in pitch over a low
// thump, with a few bubbles popping; peak at `peak` of full scale.
std::vector<StereoSample> synthesizeSquish(double peak);

// 16-bit PCM WAV.
Bytes encodeWav(const std::vector<StereoSample>& samples);

#endif
