/*
 * Paints each bug kind into a kBugWidth by kBugHeight image, one walk step and heading at a time,
 * and lays the steps out as a sprite sheet. lookOf gives a kind's colours, sizes and extras.
 * renderBug then draws legs and feelers, shades the abdomen, thorax and head over them as lit
 * ellipses, adds pincers and eyes, and outlines the result. Every drawing call goes through a
 * BugCanvas, which takes head-up body-frame coordinates and flips them vertically for a bug
 * heading down. Parts drawn later overwrite earlier ones, so the call order in renderBug decides
 * what covers what.
 */
#include "bugs.h"

#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "maths.h"
#include "shading.h"

namespace {

constexpr Rgb kRim{20, 16, 14};
// The cell's middle column in pixels. Every part is placed about it, with side signs of -1 and 1.
constexpr double kCentreX = (kBugWidth - 1) / 2.0;

enum class Marking { Seam, Stripes, Heart };

// What sets one kind apart: colours for shell, legs and eyes, the abdomen's and head's sizes in
// pixels, the abdomen's marking, and whether pincers and the larger eyes are drawn.
struct BugLook {
    Rgb shell;
    Rgb legs;
    Rgb eyes;
    double abdomenHalfWidth;
    double abdomenHalfLength;
    double headRadius;
    Marking marking;
    bool pincers;
    bool bigEyes;
};

// Player breaks out of the switch, so the last return serves it and any value the switch doesn't
// name.
BugLook lookOf(BugKind kind)
{
    // clang-format off
    switch (kind) {
    case BugKind::Crawler:
        return {{86, 168, 58}, {52, 86, 34}, {236, 236, 220}, 7.0, 9.0, 3.6, Marking::Seam, false, false};
    case BugKind::Chaser:
        return {{212, 44, 30}, {110, 26, 18}, {255, 222, 40}, 6.5, 8.5, 4.0, Marking::Seam, true, false};
    case BugKind::Patroller:
        return {{242, 160, 32}, {96, 62, 20}, {236, 236, 220}, 4.6, 9.0, 3.4, Marking::Stripes, false, false};
    case BugKind::Player:
        break;
    }
    return {{72, 206, 250}, {30, 96, 140}, {255, 255, 255}, 7.0, 8.4, 4.4, Marking::Heart, false, true};
    // clang-format on
}

// Draws in the bug's own frame, head up, and turns it over for a bug heading
// down; the light stays where it is, so both headings are lit alike.
class BugCanvas {
public:
    BugCanvas(Image& cell, Heading heading) : cell_(cell), down_(heading == Heading::Down) {}

    // Rounds a body-frame y to a row, then mirrors it when heading down, so body row 0 lands on
    // row kBugHeight - 1.
    int cellY(double bodyY) const
    {
        const int y = nearest(bodyY);
        return down_ ? kBugHeight - 1 - y : y;
    }
    // The inverse of cellY for whole rows: the body-frame y that a cell row shows.
    double bodyY(int cellY) const
    {
        return down_ ? kBugHeight - 1 - cellY : cellY;
    }
    // Turns a head-up direction into the one seen on screen, so shading keeps the light fixed
    // while the body flips.
    double screenSign() const
    {
        return down_ ? -1.0 : 1.0;
    }

    // Only y is mapped; x keeps the same sense in both headings.
    void line(double x0, double y0, double x1, double y1, Rgb colour)
    {
        drawLine(cell_, nearest(x0), cellY(y0), nearest(x1), cellY(y1), colour);
    }
    void dot(double x, double y, Rgb colour)
    {
        cell_.set(nearest(x), cellY(y), colour);
    }
    Image& cell()
    {
        return cell_;
    }

private:
    // Held by reference, so the canvas must not outlive the image it draws into.
    Image& cell_;
    bool down_;
};

// An axis-aligned ellipse in head-up body-frame pixels.
struct Ellipse {
    double centreX, centreY, halfWidth, halfHeight;
};

// The shell's own colour at (u, v), the point's offset from the part's centre
// in units of its half axes, head-up frame.
using Surface = std::function<Rgb(double u, double v)>;

void shadePart(BugCanvas& canvas, const Ellipse& part, const Surface& surface)
{
    Image& cell = canvas.cell();
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            // u comes straight from the cell's x and v from the body frame, so the surface sees
            // the same (u, v) for a point in either heading.
            const double u = (x - part.centreX) / part.halfWidth;
            const double v = (canvas.bodyY(y) - part.centreY) / part.halfHeight;
            if (u * u + v * v > 1.0)
                continue;
            // Only the lighting uses screenV, the on-screen direction, which keeps highlights on
            // the same side for both headings.
            const double screenV = v * canvas.screenSign();
            const double light = 0.35 + 0.85 * domeLight(u, screenV);
            const double shine = 110.0 * domeGlint(u, screenV, 40.0);
            cell.set(x, y, brightened(scaled(surface(u, v), light), shine));
        }
}

// Scales (u, v) back to pixel offsets from the abdomen's centre and shifts them by 2 to index the
// 5 by 5 pattern: at u = v = 0 that is row 2, column 2, a '#'. Offsets beyond two pixels give
// false. Row 0 lies toward the head in either heading.
bool heartAt(double u, double v, const Ellipse& abdomen)
{
    // clang-format off
    static constexpr std::array<std::string_view, 5> kHeart{
        ".#.#.",
        "#####",
        "#####",
        ".###.",
        "..#..",
    };
    // clang-format on
    const int column = nearest(u * abdomen.halfWidth) + 2;
    const int row = nearest(v * abdomen.halfHeight) + 2;
    return row >= 0 && row < 5 && column >= 0 && column < 5 && kHeart[row][column] == '#';
}

// Heart breaks out, so the last return serves it and any marking not named. Each lambda captures
// shell and abdomen by copy and keeps no reference to look.
Surface abdomenSurface(const BugLook& look, const Ellipse& abdomen)
{
    const Rgb shell = look.shell;
    switch (look.marking) {
    case Marking::Seam:
        // The line where the two wing cases meet.
        return [shell, abdomen](double u, double) {
            // Darkens only the points within half a pixel of the centre line.
            return std::abs(u * abdomen.halfWidth) < 0.5 ? scaled(shell, 0.45) : shell;
        };
    case Marking::Stripes:
        return [shell, abdomen](double, double v) {
            // (v + 1) × halfHeight is the distance in pixels from the abdomen's front edge, cut
            // into 2.5-pixel bands, and odd bands are dark. For the Patroller's halfHeight of 9, v
            // = -1 gives band 0 (shell), and v = -0.5, 4.5 pixels in, gives band 1 (dark).
            const int band = static_cast<int>(std::floor((v + 1.0) * abdomen.halfHeight / 2.5));
            return band % 2 == 1 ? Rgb{40, 30, 22} : shell;
        };
    case Marking::Heart:
        break;
    }
    return [shell, abdomen](double u, double v) {
        return heartAt(u, v, abdomen) ? Rgb{250, 250, 250} : shell;
    };
}

// A leg's resting knee and foot: outward from the centre line, and down
// from the top of the cell.
struct LegPose {
    // All in body-frame pixels: y counts down from the cell's top, and out is measured sideways
    // from kCentreX.
    double rootY, kneeOut, kneeY, footOut, footY;
};

constexpr std::array<LegPose, 3> kLegs{{
    {14.0, 7.0, 11.0, 10.0, 4.0},  // front, reaching forward
    {16.0, 9.0, 16.0, 14.0, 19.0}, // middle, out to the side
    {18.0, 8.0, 22.0, 12.0, 31.0}, // back, trailing
}};

// A tripod gait: front and back legs of one side step with the middle leg of
// the other. Each foot goes forward, pushes back along the ground stretched
// out, and tucks in while it swings forward again.
struct Stride {
    double out, down;
};
// The foot's offset at each step, with out away from the body and down toward the tail. kStride is
// sized kWalkSteps, so the two must agree.
constexpr std::array<Stride, kWalkSteps> kStride{{{0, -2}, {1, 0}, {0, 2}, {-2, 0}}};

void drawLegs(BugCanvas& canvas, const BugLook& look, int step)
{
    for (int side : {-1, 1})
        for (std::size_t leg = 0; leg < kLegs.size(); ++leg) {
            const LegPose& pose = kLegs[leg];
            // Group 0 is the left front, left back and right middle legs, and group 1 the other
            // three. Group 1 reads the stride two entries further round, so at step 0 group 0's
            // feet sit 2 pixels forward while group 1's sit 2 back.
            const int group = (static_cast<int>(leg) + (side > 0 ? 1 : 0)) % 2;
            const Stride stride = kStride[(step + 2 * group) % kWalkSteps];
            const double kneeX = kCentreX + side * (pose.kneeOut + stride.out / 2);
            // The knee moves half as far as the foot, so the leg bends rather than shifting whole.
            const double kneeY = pose.kneeY + stride.down / 2;
            const double footX = kCentreX + side * (pose.footOut + stride.out);
            const double footY = pose.footY + stride.down;
            // Each root is 3 pixels out from the centre line, under where the body is shaded
            // later.
            canvas.line(kCentreX + side * 3.0, pose.rootY, kneeX, kneeY, look.legs);
            canvas.line(kneeX, kneeY, footX, footY, look.legs);
        }
}

void drawFeelers(BugCanvas& canvas, const BugLook& look, int step, double headTop)
{
    // On odd steps each tip moves one pixel out and, without pincers, one pixel down, so the
    // feelers twitch with the walk.
    const double wiggle = (step % 2 == 0) ? 0.0 : 1.0;
    for (int side : {-1, 1}) {
        if (look.pincers) {
            // Short and swept back, out of the pincers' way.
            canvas.line(kCentreX + side * 3, headTop + 2, kCentreX + side * (8 + wiggle),
                        headTop - 1, look.legs);
            continue;
        }
        canvas.line(kCentreX + side * 1.5, headTop + 1, kCentreX + side * 3.5, headTop - 3,
                    look.legs);
        // The tip's y is a fixed 2 in the body frame, near the cell's top, whatever the head's
        // size.
        canvas.line(kCentreX + side * 3.5, headTop - 3, kCentreX + side * (5 + wiggle),
                    2.0 + wiggle, look.legs);
    }
}

// Curved mandibles, two pixels thick, closing in front of the head.
void drawPincers(BugCanvas& canvas, double headTop)
{
    const Rgb jaw{150, 30, 20};
    for (int side : {-1, 1})
        for (double thickness : {0.0, 1.0}) {
            // The second pass shifts each stroke one pixel outward for thickness. The final point
            // is not shifted, so both strokes meet at the tip, 1 pixel off centre.
            const double out = side * thickness;
            canvas.line(kCentreX + side * 2 + out, headTop + 1, kCentreX + side * 4 + out,
                        headTop - 2, jaw);
            canvas.line(kCentreX + side * 4 + out, headTop - 2, kCentreX + side * 3 + out,
                        headTop - 3, jaw);
            canvas.line(kCentreX + side * 3 + out, headTop - 3, kCentreX + side * 1, headTop - 3.5,
                        jaw);
        }
}

void drawStinger(BugCanvas& canvas, const Ellipse& abdomen)
{
    // The abdomen's rear end in body-frame y. The stinger runs one pixel beyond it.
    const double tail = abdomen.centreY + abdomen.halfHeight;
    canvas.line(kCentreX, tail, kCentreX, tail + 1, Rgb{40, 30, 22});
}

void drawEyes(BugCanvas& canvas, const BugLook& look, const Ellipse& head)
{
    // Eyes sit one pixel toward the front from the head's centre and two pixels either side of the
    // centre line.
    const double eyeY = head.centreY - 1.0;
    for (int side : {-1, 1}) {
        const double eyeX = kCentreX + side * 2.0;
        canvas.dot(eyeX, eyeY, look.eyes);
        if (look.bigEyes) {
            canvas.dot(eyeX, eyeY - 1, look.eyes);
            canvas.dot(eyeX + side, eyeY, look.eyes);
            // The fourth pixel of the 2 by 2 eye, at its outer front corner, is drawn dark.
            canvas.dot(eyeX + side, eyeY - 1, Rgb{20, 40, 70});
        } else if (look.pincers) {
            canvas.dot(eyeX - side, eyeY + 1, look.eyes); // slanted: an angry frown
        }
    }
}

} // namespace

Image renderBug(BugKind kind, int step, Heading heading)
{
    const BugLook look = lookOf(kind);
    // Whatever the parts leave uncovered stays kMagenta, the same colour handed to addOutline at
    // the end.
    Image cell(kBugWidth, kBugHeight, kMagenta);
    BugCanvas canvas(cell, heading);

    const Ellipse thorax{kCentreX, 15.5, 4.5, 3.5};
    // The head's centre sits 0.8 radii above y 12 and its half height is 0.85 radii, so it reaches
    // just past 12, the thorax's top. For the Crawler's radius of 3.6 that gives a centre at 9.12
    // and a half height of 3.06, so headTop is 6.06.
    const Ellipse head{kCentreX, 12.0 - look.headRadius * 0.8, look.headRadius,
                       look.headRadius * 0.85};
    const double abdomenTop = 18.0;
    // The abdomen starts at 18, a pixel above the thorax's bottom at 19, and ends at 18 + 2 ×
    // halfLength, which is 36 for the Crawler.
    const Ellipse abdomen{kCentreX, abdomenTop + look.abdomenHalfLength, look.abdomenHalfWidth,
                          look.abdomenHalfLength};
    const double headTop = head.centreY - head.halfHeight;

    // Legs and feelers go first so the shaded body covers their roots.
    drawLegs(canvas, look, step);
    drawFeelers(canvas, look, step, headTop);
    shadePart(canvas, abdomen, abdomenSurface(look, abdomen));
    if (look.marking == Marking::Stripes)
        drawStinger(canvas, abdomen);
    // Thorax and head are flat shell darkened to 0.8 and 0.7, shaded after the abdomen so they
    // overlap its front.
    shadePart(canvas, thorax, [&](double, double) { return scaled(look.shell, 0.8); });
    shadePart(canvas, head, [&](double, double) { return scaled(look.shell, 0.7); });
    if (look.pincers)
        drawPincers(canvas, headTop);
    drawEyes(canvas, look, head);
    addOutline(cell, kMagenta, kRim);
    return cell;
}

// Step k lands at x = k × kBugWidth, and row 1 (heading down) at y = kBugHeight.
Image renderBugSheet(BugKind kind, bool withHeadingDown)
{
    const int rows = withHeadingDown ? 2 : 1;
    Image sheet(kBugWidth * kWalkSteps, kBugHeight * rows, kMagenta);
    for (int row = 0; row < rows; ++row)
        for (int step = 0; step < kWalkSteps; ++step)
            sheet.paste(renderBug(kind, step, row == 0 ? Heading::Up : Heading::Down),
                        step * kBugWidth, row * kBugHeight);
    return sheet;
}
