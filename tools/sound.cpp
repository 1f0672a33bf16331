/*
 * Synthesises the squash sound and packs it as WAV bytes. synthesizeSquish seeds one Random and
 * builds a filtered-noise squelch and a falling-pitch thump of the same length. It sums them into
 * identical left and right channels, then adds five short bubbles panned between the sides. The
 * tail is faded, and the whole mix is scaled to the requested peak. encodeWav writes a 44-byte
 * header and then each frame as two 16-bit samples, left first.
 */
#include "sound.h"

#include <algorithm>
#include <cmath>

#include "maths.h"
#include "random.h"

namespace {

constexpr double kDuration = 0.26;
constexpr double kFadeOut = 0.015;

// Chamberlin's state-variable filter: cheap, and its band output rings at
// the cut-off, which gives the squelch its wet vowel.
class ResonantFilter {
public:
    explicit ResonantFilter(double damping) : damping_(damping) {}

    double process(double input, double cutoff)
    {
        // Recomputed on every sample because the cut-off sweeps; the update order (low, then high,
        // then band) is what defines this filter's response.
        const double tuning = 2.0 * std::sin(kPi * cutoff / kSampleRate);
        low_ += tuning * band_;
        // A damping of 0.28 gives a narrow band peak that rings; lower damping would ring longer.
        const double high = input - low_ - damping_ * band_;
        band_ += tuning * high;
        // Mostly band-pass for the vowel, with some low-pass for body.
        return 0.65 * band_ + 0.35 * low_;
    }

private:
    double damping_;
    double low_ = 0.0;
    double band_ = 0.0;
};

// A fast attack, a quick fall and a softer, slower tail, with two smaller
// slops as the goo settles.
double burstEnvelope(double time)
{
    // Rises linearly over the first 3 ms so the sound doesn't click, e.g. half level at 1.5 ms.
    const double attack = std::min(1.0, time / 0.003);
    double level = 0.8 * std::exp(-time / 0.045) + 0.25 * std::exp(-time / 0.11);
    for (const double slop : {0.055, 0.1})
        if (time > slop)
            level += 0.3 * std::min(1.0, (time - slop) / 0.004) * std::exp(-(time - slop) / 0.018);
    return attack * level;
}

// The splat's body: noise whose filter sweeps down from a hiss to a gurgle.
std::vector<double> squelch(Random& random, int frames)
{
    ResonantFilter filter(0.28);
    std::vector<double> out(frames);
    for (int i = 0; i < frames; ++i) {
        const double time = double(i) / kSampleRate;
        // The cut-off starts at 3380 Hz and falls toward 180 Hz, e.g. 180 + 3200·e⁻¹ ≈ 1357 Hz at
        // 28 ms.
        const double cutoff = 180.0 + 3200.0 * std::exp(-time / 0.028);
        out[i] = burstEnvelope(time) * filter.process(random.between(-1.0, 1.0), cutoff);
    }
    return out;
}

// A soft low thud as the bug gives way, its pitch dropping.
std::vector<double> thump(int frames)
{
    std::vector<double> out(frames);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double time = double(i) / kSampleRate;
        // Phase is accumulated rather than computed from time, so the pitch glides from 210 Hz
        // toward 60 Hz without jumps.
        phase += 2.0 * kPi * (60.0 + 150.0 * std::exp(-time / 0.03)) / kSampleRate;
        out[i] = 0.7 * std::exp(-time / 0.05) * std::min(1.0, time / 0.002) * std::sin(phase);
    }
    return out;
}

// A bubble pops with a quick upward chirp under a smooth hump.
void addBubble(std::vector<StereoSample>& mix, double start, double length, double pitch,
               double pan)
{
    // Start and length arrive in seconds and are turned into frames; the loop also stops at the
    // end of the mix, so a late bubble is cut short.
    const int first = static_cast<int>(start * kSampleRate);
    const int count = static_cast<int>(length * kSampleRate);
    double phase = 0.0;
    for (int i = 0; i < count && first + i < static_cast<int>(mix.size()); ++i) {
        const double progress = double(i) / count;
        // The pitch rises to 2.2 times its starting value over the bubble.
        phase += 2.0 * kPi * pitch * (1.0 + 1.2 * progress) / kSampleRate;
        const double value =
            0.28 * std::sin(kPi * progress) * (1.0 - 0.6 * progress) * std::sin(phase);
        // A pan of 0 sends everything left and 1 everything right; the 0.25 to 0.75 range used
        // here keeps both sides sounding.
        mix[first + i].left += value * (1.0 - pan);
        mix[first + i].right += value * pan;
    }
}

void fadeOut(std::vector<StereoSample>& mix)
{
    const int fadeFrames = static_cast<int>(kFadeOut * kSampleRate);
    const int size = static_cast<int>(mix.size());
    for (int i = std::max(0, size - fadeFrames); i < size; ++i) {
        // Gain falls linearly and reaches exactly 0 on the last frame.
        const double gain = double(size - 1 - i) / fadeFrames;
        mix[i].left *= gain;
        mix[i].right *= gain;
    }
}

void normalise(std::vector<StereoSample>& mix, double peak)
{
    double loudest = 0.0;
    for (const StereoSample& sample : mix)
        loudest = std::max({loudest, std::abs(sample.left), std::abs(sample.right)});
    for (StereoSample& sample : mix) {
        // Scales the mix so its loudest sample in either channel equals peak, e.g. 0.7, whatever
        // the raw level was.
        sample.left *= peak / loudest;
        sample.right *= peak / loudest;
    }
}

std::int16_t toPcm(double value)
{
    // Clamps before scaling, so values beyond ±1 saturate instead of wrapping; 1.0 maps to 32767.
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

} // namespace

std::vector<StereoSample> synthesizeSquish(double peak)
{
    // A fixed seed, so the noise and the bubbles come out the same on every run.
    Random random(0x5351554953ull);
    const int frames = static_cast<int>(kDuration * kSampleRate);
    const std::vector<double> body = squelch(random, frames);
    const std::vector<double> low = thump(frames);
    std::vector<StereoSample> mix(frames);
    for (int i = 0; i < frames; ++i)
        mix[i] = {body[i] + low[i], body[i] + low[i]};
    // Bubbles start between 30 and 190 ms and last 12 to 26 ms, so each one ends before the 260 ms
    // sound does.
    for (int bubble = 0; bubble < 5; ++bubble)
        addBubble(mix, random.between(0.03, 0.19), random.between(0.012, 0.026),
                  random.between(380.0, 900.0), random.between(0.25, 0.75));
    // The fade comes before normalising, so the peak is measured on the final shape.
    fadeOut(mix);
    normalise(mix, peak);
    return mix;
}

Bytes encodeWav(const std::vector<StereoSample>& samples)
{
    constexpr std::uint32_t kBytesPerFrame = kAudioChannels * kSampleBits / 8;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size()) * kBytesPerFrame;
    // 44 bytes of header: 12 for RIFF, 24 for the fmt chunk and 8 for the data chunk header.
    ByteWriter out(44 + dataBytes);
    out.tag("RIFF");
    // The RIFF size counts everything after its own 8 bytes, which is 44 − 8 = 36 plus the sample
    // bytes.
    out.u32(36 + dataBytes);
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(1); // integer PCM
    out.u16(kAudioChannels);
    out.u32(kSampleRate);
    out.u32(kSampleRate * kBytesPerFrame);
    out.u16(kBytesPerFrame);
    out.u16(kSampleBits);
    out.tag("data");
    out.u32(dataBytes);
    for (const StereoSample& sample : samples) {
        // Signed samples are stored through their unsigned bit pattern, left then right in each
        // frame.
        out.u16(static_cast<std::uint16_t>(toPcm(sample.left)));
        out.u16(static_cast<std::uint16_t>(toPcm(sample.right)));
    }
    return out.take();
}
