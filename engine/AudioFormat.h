#ifndef ROCKJAW_ENGINE_AUDIOFORMAT_H
#define ROCKJAW_ENGINE_AUDIOFORMAT_H

// The mixer's format: 44100 Hz, 16-bit signed little-endian samples (SDL's
// AUDIO_S16LSB), stereo. The squash sound is stored the same way, so it plays
// without conversion. No SDL here: the asset generator includes it too.
const int kSampleRate = 44100;
const int kSampleBits = 16;
const int kAudioChannels = 2;
const int kMixerChunkSamples = 2048; // what the mixer hands the device at a time

#endif
