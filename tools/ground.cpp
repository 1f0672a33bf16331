/*
 * Paints the playing field's background from a fixed seed, so every run gives the same picture.
 * Each pixel is first coloured as soil with moss or, on the boulder tracks, as packed, scraped
 * earth, then the tracks' edges are shaded as walls. Pebbles and grass tufts follow, and the slate
 * plaque goes on last, over whatever lies there. One Random seeds the three noise fields and then
 * drives the pebbles and the grass in turn, so any change to how many numbers the pebbles draw
 * moves the grass.
 */
#include "ground.h"

#include <algorithm>
#include <cmath>

#include "maths.h"
#include "noise.h"
#include "random.h"
#include "shading.h"

namespace {

constexpr Rgb kDarkSoil{74, 54, 38};
constexpr Rgb kLightSoil{122, 94, 64};
constexpr Rgb kMoss{82, 100, 46};
constexpr Rgb kSlate{50, 50, 58};

// The score texts stand on this plaque; its top runs off the screen.
constexpr int kPlaqueLeft = 601;
// kPlaqueRight only sets the shape's centre and width in plaqueDistance. Painting runs on to the
// field's right edge.
constexpr int kPlaqueRight = 716;
constexpr int kPlaqueBottom = 80;
constexpr int kPlaqueCorner = 7;

// soil drives colour patches, moss the moss and grass, and wear the tracks' scrapes, grit and edge
// wobble.
struct GroundNoise {
    ValueNoise soil;
    ValueNoise moss;
    ValueNoise wear;
};

// Whether y lies on a boulder track or within `margin` of one.
bool nearTrack(int y, int margin)
{
    // A track covers rows top to top + kJawSize - 1, and margin widens it by that much on both
    // sides.
    for (int top : kRowTop)
        if (y >= top - margin && y < top + kJawSize + margin)
            return true;
    return false;
}

bool nearPlaque(int x, int y, int margin)
{
    // There is no right-hand limit: everything from the plaque's left edge to the field's right
    // edge counts, as setPlaque paints that far.
    return x >= kPlaqueLeft - margin && y <= kPlaqueBottom + margin;
}

Rgb soilAt(const GroundNoise& noise, int x, int y)
{
    const double patch = noise.soil.fractal(x / 90.0, y / 90.0, 5);
    Rgb soil = mixed(kDarkSoil, kLightSoil, smoothstep(0.25, 0.75, patch));
    soil = scaled(soil, 0.9 + 0.2 * noise.soil.grain(x, y));
    // Grain in the threshold frays the moss's edges.
    const double grain = noise.moss.grain(x, y);
    const double moss = noise.moss.fractal(x / 60.0, y / 60.0, 4) + 0.1 * (grain - 0.5);
    const Rgb tuft = scaled(kMoss, 0.7 + 0.55 * grain);
    // Moss starts to show where the jittered moss noise passes 0.56, reaching its full 90% share
    // by 0.7.
    return mixed(soil, tuft, 0.9 * smoothstep(0.56, 0.7, moss));
}

// The track a boulder drags: packed, darker earth, mottled, with broken
// scrape marks along it and grit pressed in.
Rgb trackAt(const GroundNoise& noise, int x, int y)
{
    const double patch = noise.soil.fractal(x / 50.0, y / 30.0, 4);
    // The mix goes at most 70% of the way to light soil and is then darkened to 0.74, so the track
    // reads darker than the soil beside it.
    const Rgb packed =
        scaled(mixed(kDarkSoil, kLightSoil, smoothstep(0.2, 0.8, patch) * 0.7), 0.74);
    // Dividing y by 1.6 but x by 90 makes this noise change fast across the track and slowly along
    // it, giving streaks that run with the track. A second, coarser noise decides where the
    // streaks show.
    const double scrape = noise.wear.fractal(x / 90.0, y / 1.6, 2) - 0.5;
    const double scrapeShows =
        smoothstep(0.45, 0.7, noise.wear.fractal(x / 40.0 + 50.0, y / 12.0, 2));
    const double grit = noise.wear.grain(x, y);
    // Grain above 0.985 or below 0.015 gives a bright or dark speck of grit instead.
    if (grit > 0.985)
        return scaled(packed, 1.45);
    if (grit < 0.015)
        return scaled(packed, 0.6);
    return scaled(packed, 0.94 + 0.3 * scrape * scrapeShows + 0.1 * noise.soil.grain(x + 3, y));
}

// The light on a track's walls: the upper wall faces away from the light and
// the berm above it catches it; the lower wall faces the light.
double trackRelief(const GroundNoise& noise, int x, int y)
{
    // A slow wave along x shifts the upper edge down and the lower edge up by the same whole
    // pixels, so the wall shading wanders while nearTrack's rows stay straight.
    const int wobble = nearest(2.0 * noise.wear.smooth(x / 25.0, 7.5) - 1.0);
    for (int top : kRowTop) {
        const int fromTop = y - top - wobble;
        const int fromBottom = y - (top + kJawSize) + wobble;
        // From the top edge: three bright berm rows above it and four shadowed rows inside it,
        // brightening from 0.55 to 0.85. At the bottom edge: two lit rows inside and two dimmer
        // rows below. The first band matched wins.
        if (fromTop >= -3 && fromTop < 0)
            return 1.18;
        if (fromTop >= 0 && fromTop < 4)
            return 0.55 + 0.1 * fromTop;
        if (fromBottom >= -2 && fromBottom < 0)
            return 1.2;
        if (fromBottom >= 0 && fromBottom < 2)
            return 0.8;
    }
    return 1.0;
}

Rgb fieldAt(const GroundNoise& noise, int x, int y)
{
    const Rgb ground = nearTrack(y, 0) ? trackAt(noise, x, y) : soilAt(noise, x, y);
    return scaled(ground, trackRelief(noise, x, y));
}

void layPebble(Image& ground, Random& random, double x, double y, double size)
{
    static constexpr Rgb kStones[] = {
        {150, 144, 134}, {126, 112, 96}, {170, 160, 140}, {104, 100, 98}};
    const Rgb stone = kStones[random.below(4)];
    const double halfWidth = size;
    const double halfHeight = size * random.between(0.6, 0.9);
    // Bounds reach one pixel further at the left and top and two at the right and bottom, which
    // leaves room for the shadow offset 1.2 pixels down and right.
    for (int py = static_cast<int>(y - halfHeight) - 1; py <= y + halfHeight + 2; ++py)
        for (int px = static_cast<int>(x - halfWidth) - 1; px <= x + halfWidth + 2; ++px) {
            if (!ground.contains(px, py))
                continue;
            const double u = (px - x) / halfWidth;
            const double v = (py - y) / halfHeight;
            const double shadowU = (px - x - 1.2) / halfWidth;
            const double shadowV = (py - y - 1.2) / halfHeight;
            if (u * u + v * v <= 1.0) {
                const double light = 0.35 + 0.85 * domeLight(u, v);
                ground.set(px, py, brightened(scaled(stone, light), 50.0 * domeGlint(u, v, 20.0)));
            } else if (shadowU * shadowU + shadowV * shadowV <= 1.0) {
                ground.set(px, py, scaled(ground.at(px, py), 0.62));
            }
        }
}

void scatterPebbles(Image& ground, Random& random)
{
    for (int i = 0; i < 420; ++i) {
        const double x = random.between(0.0, kFieldWidth);
        const double y = random.between(0.0, kFieldHeight);
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        // Pebbles stay off the plaque and a 6-pixel margin around it.
        if (nearPlaque(ix, iy, 6))
            continue;
        // Boulders grind the tracks down to grit.
        if (nearTrack(iy, 5)) {
            // Only about 30% of tries near a track lay a pebble, and a smaller one.
            if (random.unit() < 0.3)
                layPebble(ground, random, x, y, random.between(0.8, 1.4));
            continue;
        }
        layPebble(ground, random, x, y, random.between(1.2, 3.8));
    }
}

void plantTuft(Image& ground, Random& random, int x, int y)
{
    // Each blade is a line rising from a root near x at row y, with a small random lean.
    const int blades = 3 + random.below(3);
    for (int blade = 0; blade < blades; ++blade) {
        const int lean = random.below(5) - 2;
        const int height = 3 + random.below(4);
        const Rgb green = rgb(80 + random.below(40), 104 + random.below(40), 40 + random.below(20));
        const int root = x + random.below(5) - 2;
        drawLine(ground, root, y, root + lean, y - height, green);
    }
}

void plantGrass(Image& ground, Random& random, const GroundNoise& noise)
{
    // planted counts only spots that pass the filters, so the loop runs until 260 such spots have
    // been taken.
    for (int planted = 0; planted < 260;) {
        const int x = random.below(kFieldWidth);
        const int y = random.below(kFieldHeight);
        if (nearTrack(y + 2, 8) || nearPlaque(x, y, 8))
            continue;
        ++planted;
        // Grass grows mostly where the moss is.
        if (noise.moss.fractal(x / 60.0, y / 60.0, 4) > 0.5 || random.unit() < 0.25)
            plantTuft(ground, random, x, y);
    }
}

// Signed distance to the plaque's outline, negative inside; only its lower
// corners show, so only they are rounded.
double plaqueDistance(int x, int y)
{
    // halfWidth is the straight run of the bottom edge, and dy counts from the corners' centres.
    // With no top term the shape runs upward without end. At (716, 80): dx = 57.5 - 50.5 = 7 and
    // dy = 7, giving a distance of about 2.9, outside the rounded corner.
    const double halfWidth = (kPlaqueRight - kPlaqueLeft) / 2.0 - kPlaqueCorner;
    const double dx = std::abs(x - (kPlaqueLeft + kPlaqueRight) / 2.0) - halfWidth;
    const double dy = y - (kPlaqueBottom - kPlaqueCorner);
    if (dx > 0.0 && dy > 0.0)
        return std::hypot(dx, dy) - kPlaqueCorner;
    return std::max(dx, dy) - kPlaqueCorner;
}

// Calm, dark slate with a bevelled rim, so the score reads.
void setPlaque(Image& ground, const GroundNoise& noise)
{
    for (int y = 0; y <= kPlaqueBottom + 4; ++y)
        for (int x = kPlaqueLeft - 1; x < kFieldWidth; ++x) {
            const double distance = plaqueDistance(x, y);
            // A shadow up to 3 pixels outside the outline, only in the lowest 20 rows and not
            // along the left edge.
            if (distance > 0.0 && distance <= 3.0 && x > kPlaqueLeft + 2 && y > kPlaqueBottom - 20)
                ground.set(x, y, scaled(ground.at(x, y), 0.6)); // its shadow on the soil
            if (distance > 0.0)
                continue;
            Rgb slate = scaled(kSlate, 0.95 + 0.08 * noise.soil.smooth(x / 9.0, y / 9.0) +
                                           0.04 * noise.soil.grain(x, y));
            // The outermost pixel is a dark line. The next two form a bevel, bright within 4
            // pixels of the left edge and dim elsewhere.
            if (distance > -1.0)
                slate = Rgb{22, 22, 26};
            else if (distance > -3.0)
                slate = scaled(slate, x < kPlaqueLeft + 4 ? 1.5 : 0.7);
            ground.set(x, y, slate);
        }
}

} // namespace

Image renderGround()
{
    // The three noises take the first three numbers, before any pebble is placed.
    Random random(0x6B6E64);
    const GroundNoise noise{ValueNoise(random.next()), ValueNoise(random.next()),
                            ValueNoise(random.next())};
    Image ground(kFieldWidth, kFieldHeight, kBlack);
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kFieldWidth; ++x)
            ground.set(x, y, fieldAt(noise, x, y));
    scatterPebbles(ground, random);
    plantGrass(ground, random, noise);
    setPlaque(ground, noise);
    return ground;
}
