/*
 * Draws a boulder from a single seed. The Random stream first fixes the outline's bulges, then
 * seeds the noise, then places the cracks, so the same seed and size always give the same rock.
 * Each pixel inside the outline is shaded as a lumpy, lit dome. Cracks are then darkened into the
 * finished pixels, and a dark rim is added last against the magenta background.
 */
#include "rock.h"

#include <array>
#include <cmath>

#include "maths.h"
#include "noise.h"
#include "random.h"
#include "shading.h"

namespace {

constexpr Rgb kRim{34, 30, 28};
constexpr Rgb kGrey{132, 128, 122};
constexpr Rgb kOchre{146, 120, 88};

// The outline: a circle with a few slow bulges, so no two rocks are round.
class RockShape {
public:
    // The centre sits in the middle of the pixel grid, e.g. 104.5 for a size of 210, and the
    // radius of 103 leaves two pixels for the rim.
    RockShape(Random& random, int size)
        : centreX_((size - 1) / 2.0), centreY_((size - 1) / 2.0), radius_(size * 0.5 - 2.0)
    {
        for (Bulge& bulge : bulges_) {
            // Each bulge's amount is also added to headroom_, which radiusAt subtracts before
            // adding the waves.
            bulge = {random.between(0.03, 0.07), random.between(0.0, 2 * kPi)};
            headroom_ += bulge.amount;
        }
    }

    // 0 at the centre, 1 on the outline.
    double depth(double x, double y) const
    {
        const double dx = x - centreX_;
        const double dy = y - centreY_;
        // Divides by the radius in this point's own direction, so points on the bulging outline
        // read exactly 1.
        return std::hypot(dx, dy) / radiusAt(std::atan2(dy, dx));
    }
    double offsetX(double x, double y) const
    {
        // The offsets are scaled the same way, so offsetX² + offsetY² equals depth², and a dome
        // built on them reaches zero height exactly on the outline.
        return (x - centreX_) / radiusAt(angle(x, y));
    }
    double offsetY(double x, double y) const
    {
        return (y - centreY_) / radiusAt(angle(x, y));
    }
    double radius() const
    {
        return radius_;
    }

private:
    struct Bulge {
        double amount;
        double phase;
    };

    double angle(double x, double y) const
    {
        return std::atan2(y - centreY_, x - centreX_);
    }
    double radiusAt(double angle) const
    {
        // The bulges never push the outline past the square.
        double scale = 1.0 - headroom_;
        // Harmonics 2, 3 and 4 give the lobes; with amounts summing to 0.15, the radius stays
        // between 0.7 and 1.0 of radius_.
        for (std::size_t i = 0; i < bulges_.size(); ++i)
            scale += bulges_[i].amount * std::sin((i + 2) * angle + bulges_[i].phase);
        return radius_ * scale;
    }

    double centreX_;
    double centreY_;
    double radius_;
    double headroom_ = 0.0;
    std::array<Bulge, 3> bulges_{};
};

struct Slope {
    double x, y;
};

// Lumps on the dome come from the slope of a noise field.
Slope lumpSlope(const ValueNoise& lumps, double scale, double x, double y)
{
    auto height = [&](double px, double py) { return lumps.fractal(px * scale, py * scale, 3); };
    // Central differences one pixel apart, divided by 2·scale, give the slope in noise units,
    // using 3 octaves of noise.
    return {(height(x + 1, y) - height(x - 1, y)) / (2 * scale),
            (height(x, y + 1) - height(x, y - 1)) / (2 * scale)};
}

Rgb stoneColour(const ValueNoise& noise, double scale, int x, int y)
{
    // The same noise, sampled at 1.7 times the frequency and shifted by 40, gives a tint field
    // that doesn't follow the lumps.
    const double tint = noise.fractal(x * scale * 1.7 + 40, y * scale * 1.7, 3);
    // Below 0.35 the stone is pure grey and above 0.7 pure ochre, with a smooth blend in between.
    Rgb stone = mixed(kGrey, kOchre, smoothstep(0.35, 0.7, tint));
    const double speck = noise.grain(x, y);
    // Grain above 0.975 makes a pale speck and grain below 0.05 a dark pit; ordinary pixels take
    // their brightness from a second grain sample taken 911 pixels over.
    if (speck > 0.975)
        return mixed(stone, Rgb{228, 222, 206}, 0.6);
    if (speck < 0.05)
        return scaled(stone, 0.6);
    return scaled(stone, 0.92 + 0.16 * noise.grain(x + 911, y));
}

Rgb rockPixel(const RockShape& shape, const ValueNoise& noise, int x, int y)
{
    // Four noise cells across the radius, about 0.039 per pixel for a radius of 103, so lump size
    // scales with the rock.
    const double scale = 4.0 / shape.radius();
    const double dx = shape.offsetX(x, y);
    const double dy = shape.offsetY(x, y);
    // The height of a unit hemisphere over the offset; max keeps it at 0 where a pixel lies just
    // past the outline.
    const double height = std::sqrt(std::max(0.0, 1.0 - dx * dx - dy * dy));
    const double bumpiness = 0.6;
    const Slope lumps = lumpSlope(noise, scale, x, y);
    // The lump slope tilts the surface normal, scaled by height, so the bumps fade toward the rim
    // where the dome is already steep.
    const double nx = dx - bumpiness * lumps.x * height;
    const double ny = dy - bumpiness * lumps.y * height;
    // The constant 0.22 is ambient light, so the side facing away from the light never goes fully
    // black.
    const double light = 0.22 + 0.95 * diffuseLight(nx, ny, height);
    const double shine = 38.0 * glint(nx, ny, height, 24.0);
    return brightened(scaled(stoneColour(noise, scale, x, y), light), shine);
}

// A crack is a wandering dark groove whose lower edge catches the light.
void carveCrack(Image& rock, const RockShape& shape, Random& random)
{
    const double radius = shape.radius();
    double angle = random.between(0.0, 2 * kPi);
    double x = (rock.width() - 1) / 2.0 + std::cos(angle) * radius * random.between(0.1, 0.5);
    double y = (rock.height() - 1) / 2.0 + std::sin(angle) * radius * random.between(0.1, 0.5);
    angle = random.between(0.0, 2 * kPi);
    // Walks 30 to 60 percent of the radius in one-pixel steps, e.g. about 30 to 61 steps for a
    // radius of 103.
    const int length = static_cast<int>(radius * random.between(0.3, 0.6));
    // Stops early near the outline, so no crack runs into the rim.
    for (int step = 0; step < length && shape.depth(x, y) < 0.88; ++step) {
        const int px = nearest(x);
        const int py = nearest(y);
        // The pixel below and to the right is lightened as the lit lower edge, and only while it
        // is still well inside the stone, so the background is never painted.
        if (shape.depth(px + 1, py + 1) < 0.9)
            rock.set(px + 1, py + 1, scaled(rock.at(px + 1, py + 1), 1.25));
        rock.set(px, py, scaled(rock.at(px, py), 0.42));
        // Turns by up to 0.6 radians per step, which makes the crack wander.
        angle += random.between(-0.6, 0.6);
        x += std::cos(angle);
        y += std::sin(angle);
    }
}

} // namespace

Image renderBoulder(int size, std::uint64_t seed)
{
    Random random(seed);
    const RockShape shape(random, size);
    const ValueNoise noise(random.next());
    Image rock(size, size, kMagenta);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (shape.depth(x, y) <= 1.0)
                rock.set(x, y, rockPixel(shape, noise, x, y));
    // Two or three cracks, drawn from the stream after the shape and the noise seed.
    const int cracks = 2 + random.below(2);
    for (int crack = 0; crack < cracks; ++crack)
        carveCrack(rock, shape, random);
    // Runs on the finished rock, so every magenta pixel touching stone, diagonals included,
    // becomes rim.
    addOutline(rock, kMagenta, kRim);
    return rock;
}
