/*
 * Paints a squashed bug into a bug-sized cell on magenta: legs first, then a ragged puddle over
 * them, flung drops around it and glossy bubbles on it, and finally a dark rim. Puddle turns
 * random harmonics into a radius for each angle. shadePuddle and shadeBlob fill pixels by
 * normalised distance and share one noise field for the goo's darker streaks. All draws come from
 * one seeded stream in a fixed order, so a seed always gives the same splat, and reordering the
 * steps changes it.
 */
#include "splat.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bugs.h"
#include "maths.h"
#include "noise.h"
#include "random.h"
#include "shading.h"

namespace {

constexpr Rgb kRim{22, 18, 14};
// The centre of the pixel grid; for an even width it falls between the two middle pixels.
constexpr double kCentreX = (kBugWidth - 1) / 2.0;
constexpr double kCentreY = (kBugHeight - 1) / 2.0;

// A ragged outline: a few high harmonics make the splash's fingers.
class Puddle {
public:
    explicit Puddle(Random& random)
    {
        for (Ripple& ripple : ripples_)
            ripple = {random.between(0.05, 0.13), random.between(0.0, 2 * kPi)};
    }

    // A base of 9 pixels plus harmonics 3 to 6. Each amount is at most 0.13, so together they add
    // at most 7 × 0.13 × 4 ≈ 3.6, keeping the radius between about 5.4 and 12.6.
    double radiusAt(double angle) const
    {
        double radius = 9.0;
        for (std::size_t i = 0; i < ripples_.size(); ++i)
            radius += 7.0 * ripples_[i].amount * std::sin((i + 3) * angle + ripples_[i].phase);
        return radius;
    }

private:
    struct Ripple {
        double amount, phase;
    };
    std::array<Ripple, 4> ripples_{};
};

void shadeBlob(Image& splat, double centreX, double centreY, double radius, Rgb goo,
               const ValueNoise& noise)
{
    for (int y = 0; y < splat.height(); ++y)
        for (int x = 0; x < splat.width(); ++x) {
            const double dx = (x - centreX) / radius;
            const double dy = (y - centreY) / radius;
            if (dx * dx + dy * dy > 1.0)
                continue;
            // A flat puddle: only the rim slopes much.
            const Rgb guts = mixed(goo, scaled(goo, 0.55),
                                   smoothstep(0.45, 0.75, noise.fractal(x / 5.0, y / 5.0, 2)));
            const double light = 0.55 + 0.55 * domeLight(dx * 0.8, dy * 0.8);
            const double shine = 200.0 * domeGlint(dx * 0.8, dy * 0.8, 60.0);
            splat.set(x, y, brightened(scaled(guts, light), shine));
        }
}

void shadePuddle(Image& splat, const Puddle& puddle, Rgb goo, const ValueNoise& noise)
{
    for (int y = 0; y < splat.height(); ++y)
        for (int x = 0; x < splat.width(); ++x) {
            const double dx = x - kCentreX;
            const double dy = y - kCentreY;
            const double reach = puddle.radiusAt(std::atan2(dy, dx));
            // depth is the distance as a share of the outline's radius at that angle, so the
            // fingers come from reach alone; 1 is the edge.
            const double depth = std::hypot(dx, dy) / reach;
            if (depth > 1.0)
                continue;
            const Rgb guts = mixed(goo, scaled(goo, 0.5),
                                   smoothstep(0.5, 0.8, noise.fractal(x / 4.0, y / 4.0, 3)));
            const double light = 0.5 + 0.6 * domeLight(dx / reach * 0.85, dy / reach * 0.85);
            splat.set(x, y, scaled(guts, light));
        }
}

void flingDrops(Image& splat, Random& random, Rgb goo, const ValueNoise& noise)
{
    const int drops = 7 + random.below(3);
    for (int i = 0; i < drops; ++i) {
        const double angle = random.between(0.0, 2 * kPi);
        const double distance = random.between(11.0, 15.5);
        const double radius = random.between(1.0, 2.4);
        // Whole drops only: one cut by the cell's edge would show a straight side.
        const double margin = radius + 1.5;
        const double x =
            std::clamp(kCentreX + std::cos(angle) * distance, margin, kBugWidth - 1 - margin);
        const double y = std::clamp(kCentreY + std::sin(angle) * distance * 1.1, margin,
                                    kBugHeight - 1 - margin);
        shadeBlob(splat, x, y, radius, goo, noise);
    }
}

void scatterLegs(Image& splat, Random& random, Rgb legs)
{
    for (int i = 0; i < 4; ++i) {
        const double angle = random.between(0.0, 2 * kPi);
        const double distance = random.between(6.0, 11.0);
        // Each leg starts 6 to 11 pixels out and bends to a knee 3 pixels along a direction turned
        // up to 1.2 radians. It then runs 3 more pixels along the outward angle.
        const int x = nearest(kCentreX + std::cos(angle) * distance);
        const int y = nearest(kCentreY + std::sin(angle) * distance);
        const double bend = angle + random.between(-1.2, 1.2);
        const int kneeX = x + nearest(std::cos(bend) * 3);
        const int kneeY = y + nearest(std::sin(bend) * 3);
        drawLine(splat, x, y, kneeX, kneeY, legs);
        drawLine(splat, kneeX, kneeY, kneeX + nearest(std::cos(angle) * 3),
                 kneeY + nearest(std::sin(angle) * 3), legs);
    }
}

} // namespace

Image renderSplat(Rgb goo, Rgb legs, std::uint64_t seed)
{
    Random random(seed);
    const ValueNoise noise(random.next());
    const Puddle puddle(random);
    Image splat(kBugWidth, kBugHeight, kMagenta);
    scatterLegs(splat, random, legs);
    // The puddle goes on over the legs, so only their parts outside the outline show; the drops
    // and bubbles drawn after it sit on top.
    shadePuddle(splat, puddle, goo, noise);
    flingDrops(splat, random, goo, noise);
    // Glossy bubbles of goo on the puddle.
    for (int i = 0; i < 3; ++i)
        shadeBlob(splat, kCentreX + random.between(-4.0, 4.0), kCentreY + random.between(-4.0, 4.0),
                  random.between(2.0, 3.5), scaled(goo, 1.15), noise);
    addOutline(splat, kMagenta, kRim);
    return splat;
}
