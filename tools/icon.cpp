#include "icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bugs.h"
#include "ground.h"
#include "rock.h"

namespace {

constexpr int kScene = 512;     // drawn at this size
constexpr int kGroundScale = 4; // the ground's pixels, enlarged
constexpr int kBugScale = 5;    // the chaser's pixels, enlarged
constexpr int kJaw = 210;       // each boulder's size
constexpr int kJawInset = 8;    // from the tile's side to a jaw
constexpr int kCorner = 80;     // the tile's corner radius
constexpr double kRimWidth = 12.0;
constexpr int kGroundLeft = 292; // a patch of the field's ground with a worn track
constexpr int kGroundTop = 212;
constexpr Rgb kRim{26, 22, 20};

// How far outside the rounded tile a pixel's centre lies (negative inside).
double outsideTile(int x, int y)
{
    const double half = kScene / 2.0;
    const double inner = half - kCorner;
    const double dx = std::max(std::abs(x + 0.5 - half) - inner, 0.0);
    const double dy = std::max(std::abs(y + 0.5 - half) - inner, 0.0);
    return std::hypot(dx, dy) - kCorner;
}

Image tile()
{
    const Image ground =
        renderGround().crop(kGroundLeft, kGroundTop, kScene / kGroundScale, kScene / kGroundScale);
    const Image large = ground.enlarged(kGroundScale);
    Image picture(kScene, kScene, kMagenta);
    for (int y = 0; y < kScene; ++y)
        for (int x = 0; x < kScene; ++x) {
            const double outside = outsideTile(x, y);
            if (outside <= -kRimWidth)
                picture.set(x, y, large.at(x, y));
            else if (outside <= 0.0)
                picture.set(x, y, kRim);
        }
    return picture;
}

} // namespace

// As in the game, the jaws are drawn over the bug they close on.
Image renderIcon(std::uint64_t boulderSeed)
{
    Image picture = tile();
    const Image chaser = renderBug(BugKind::Chaser, 1, Heading::Up).enlarged(kBugScale);
    picture.paste(chaser, (kScene - chaser.width()) / 2, (kScene - chaser.height()) / 2);
    const Image jaw = renderBoulder(kJaw, boulderSeed);
    const int top = (kScene - kJaw) / 2;
    picture.paste(jaw, kJawInset, top);
    picture.paste(jaw, kScene - kJawInset - kJaw, top);
    return picture;
}

namespace {

// Premultiplied RGBA, so see-through pixels add no colour to their
// neighbours when averaged.
struct Light {
    double r = 0, g = 0, b = 0, a = 0;
};

std::vector<Light> lights(const Image& picture)
{
    std::vector<Light> result;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb colour = picture.at(x, y);
            if (colour == kMagenta)
                result.push_back({});
            else
                result.push_back({colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0});
        }
    return result;
}

// The overlap of [low, low + 1) with [from, to).
double overlap(int low, double from, double to)
{
    return std::max(0.0, std::min(low + 1.0, to) - std::max(double(low), from));
}

// Each output pixel averages the pixels of the square picture under it,
// `from` pixels a side, weighted by how much of each it covers.
std::vector<Light> averagedDown(const std::vector<Light>& picture, int from, int size)
{
    const double step = double(from) / size;
    std::vector<Light> result(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Light sum;
            for (int sy = int(y * step); sy < std::min(kScene, int(std::ceil((y + 1) * step)));
                 ++sy)
                for (int sx = int(x * step); sx < std::min(kScene, int(std::ceil((x + 1) * step)));
                     ++sx) {
                    const double weight = overlap(sx, x * step, (x + 1) * step) *
                                          overlap(sy, y * step, (y + 1) * step);
                    const Light& under = picture[sy * from + sx];
                    sum.r += under.r * weight;
                    sum.g += under.g * weight;
                    sum.b += under.b * weight;
                    sum.a += under.a * weight;
                }
            const double area = step * step;
            result[y * size + x] = {sum.r / area, sum.g / area, sum.b / area, sum.a / area};
        }
    return result;
}

std::uint8_t byte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0), 0l, 255l));
}

std::vector<png_byte> straightRgba(const std::vector<Light>& pixels)
{
    std::vector<png_byte> bytes;
    for (const Light& p : pixels) {
        const double a = p.a > 0.0 ? p.a : 1.0;
        bytes.insert(bytes.end(), {byte(p.r / a), byte(p.g / a), byte(p.b / a), byte(p.a)});
    }
    return bytes;
}

} // namespace

bool writeIconPng(const std::string& path, const Image& icon, int size)
{
    const std::vector<png_byte> pixels =
        straightRgba(averagedDown(lights(icon), icon.width(), size));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return written;
}
