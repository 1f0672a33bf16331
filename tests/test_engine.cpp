// The drawing operations, checked pixel by pixel on the dummy display.
#include <gtest/gtest.h>

#include <vector>

#include "support/Pictures.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

const Uint32 kGreen = 0x00C000;
const Uint32 kRed = 0xFF0000;

class DrawingTest : public WorldTest {
protected:
    SDL_Surface* screen()
    {
        return Engine()->screen;
    }
};

TEST_F(DrawingTest, KeyFlagZeroMakesMagentaTransparentAndTheKeyStays)
{
    // The left pixel is magenta and the right one red; with flag 0 only the red one reaches the
    // display, and the green shows through where the magenta was.
    SDL_Surface* picture = MakePicture(2, 1, [](int x, int) { return x == 0 ? kMagenta : kRed; });
    FillRgb(screen(), kGreen);
    Engine()->DrawImage(picture, 10, 10, 0);
    EXPECT_EQ(RgbAt(screen(), 10, 10), kGreen);
    EXPECT_EQ(RgbAt(screen(), 11, 10), kRed);

    FillRgb(screen(), kGreen);
    // The same picture again, now with flag 1: the key that the first draw set on the picture is
    // still in force, so the left pixel stays green.
    Engine()->DrawImage(picture, 10, 10, 1);
    EXPECT_EQ(RgbAt(screen(), 10, 10), kGreen) << "a later call with flag 1 keeps the magenta key";
    SDL_FreeSurface(picture);
}

TEST_F(DrawingTest, PictureNeverKeyedIsDrawnOpaqueWithFlagOne)
{
    // A fresh picture that no flag-0 draw has keyed, so with flag 1 its magenta pixel is copied
    // like any other colour.
    SDL_Surface* picture = MakePicture(1, 1, [](int, int) { return kMagenta; });
    FillRgb(screen(), kGreen);
    Engine()->DrawImage(picture, 0, 0, 1);
    EXPECT_EQ(RgbAt(screen(), 0, 0), kMagenta);
    SDL_FreeSurface(picture);
}

TEST_F(DrawingTest, MissingPictureDrawsNothing)
{
    FillRgb(screen(), kGreen);
    Engine()->DrawImage(nullptr, 0, 0, 0);
    Engine()->DrawImagePart(nullptr, 0, 0, 0, 0, 10, 10, 0);
    // The expected display is all green, 720 by 540, compared with rows 720 wide; a null picture
    // must not touch a single pixel.
    EXPECT_TRUE(SameImage(Image(720 * 540, kGreen), Snapshot(screen()), 720));
}

// One DrawImagePart call: where on the display to draw, and the source rectangle within the 64 by
// 48 picture, which may reach past the picture's edges.
struct PartCase {
    const char* name;
    int x, y, srcX, srcY, srcW, srcH;
};

class DrawImagePartTest : public DrawingTest, public ::testing::WithParamInterface<PartCase> {};

// Every pixel of the picture is distinct, so a wrong offset shows.
Uint32 CoordinateColour(int x, int y)
{
    // x lands in the red byte and y in the green one, so (3, 5) gives 0x030511; on a 64 by 48
    // picture neither byte overflows.
    return static_cast<Uint32>(x) << 16 | static_cast<Uint32>(y) << 8 | 0x11;
}

TEST_P(DrawImagePartTest, CopiesTheSourceRectangleClippedToPictureAndDisplay)
{
    const PartCase& c = GetParam();
    SDL_Surface* picture = MakePicture(64, 48, CoordinateColour);
    FillRgb(screen(), kGreen);
    Image expected(720 * 540, kGreen);
    // The reference blit clips the same source rectangle to the picture and the display and is
    // given the magenta key, so it yields the whole display the draw must produce.
    ModelBlit(expected, 720, 540, picture, c.x, c.y, c.srcX, c.srcY, c.srcW, c.srcH, kMagenta);

    Engine()->DrawImagePart(picture, c.x, c.y, c.srcX, c.srcY, c.srcW, c.srcH, 0);
    EXPECT_TRUE(SameImage(expected, Snapshot(screen()), 720));
    SDL_FreeSurface(picture);
}

// PastPictureLeftAndTop starts the source at (-5, -7), so only a 15 by 13 part lies on the
// picture; WhollyAbovePicture ends exactly at row 0; WhollyOffDisplay starts one past the last
// column and row.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, DrawImagePartTest,
    ::testing::Values(PartCase{"Inside", 10, 20, 30, 40, 16, 16},
                      PartCase{"ThreeByTwo", 300, 200, 4, 5, 3, 2},
                      PartCase{"PastPictureLeftAndTop", 100, 100, -5, -7, 20, 20},
                      PartCase{"PastPictureRightAndBottom", 100, 100, 50, 40, 30, 30},
                      PartCase{"WhollyAbovePicture", 100, 100, 0, -16, 16, 16},
                      PartCase{"PastDisplayLeftAndTop", -10, -5, 0, 0, 30, 30},
                      PartCase{"PastDisplayRightAndBottom", 710, 530, 0, 0, 30, 30},
                      PartCase{"WhollyOffDisplay", 720, 540, 0, 0, 30, 30}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return info.param.name; });

// SDL's rectangles hold 16 bits: a position or size beyond them wraps.
TEST_F(DrawingTest, DrawImagePartNarrowsItsNumbersTo16Bits)
{
    SDL_Surface* picture = MakePicture(64, 48, CoordinateColour);
    FillRgb(screen(), kGreen);
    Image expected(720 * 540, kGreen);
    ModelBlit(expected, 720, 540, picture, 40, 30, 1, 2, 17, 9, kMagenta);

    // Each 65536 + n becomes n once stored in a 16-bit field, so this draw must match the model's
    // plain (40, 30) with source (1, 2, 17, 9).
    Engine()->DrawImagePart(picture, 65536 + 40, 65536 + 30, 65536 + 1, 2, 65536 + 17, 9, 0);
    EXPECT_TRUE(SameImage(expected, Snapshot(screen()), 720));
    SDL_FreeSurface(picture);
}

TEST_F(DrawingTest, DrawingKeepsToTheDisplaysClipRectangle)
{
    SDL_Surface* picture = MakePicture(64, 48, CoordinateColour);
    FillRgb(screen(), kGreen);
    // The clip covers x 100 to 122 and y 95 to 124, all inside the picture drawn at (90, 90),
    // which spans x 90 to 153 and y 90 to 137.
    SDL_Rect clip = {100, 95, 23, 30};
    SDL_SetClipRect(screen(), &clip);
    Image expected(720 * 540, kGreen);
    ModelBlit(expected, 720, 540, picture, 90, 90, 0, 0, 64, 48, kMagenta);
    // Outside the clip the model's pixels go back to green, because DrawImage must keep to the
    // display's clip rectangle.
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 720; ++x)
            if (x < clip.x || x >= clip.x + clip.w || y < clip.y || y >= clip.y + clip.h)
                expected[y * 720 + x] = kGreen;

    Engine()->DrawImage(picture, 90, 90, 0);
    SDL_SetClipRect(screen(), nullptr);
    EXPECT_TRUE(SameImage(expected, Snapshot(screen()), 720));
    SDL_FreeSurface(picture);
}

TEST_F(DrawingTest, WholePictureIsClippedAtEveryDisplayEdge)
{
    SDL_Surface* picture = MakePicture(64, 48, CoordinateColour);
    // The picture hangs 20 and 30 pixels off the top-left, then 34 and 18 off the bottom-right
    // (690 + 64 = 754, 510 + 48 = 558); w and h are unused.
    for (const SDL_Rect& at : {SDL_Rect{-20, -30, 0, 0}, SDL_Rect{690, 510, 0, 0}}) {
        FillRgb(screen(), kGreen);
        Image expected(720 * 540, kGreen);
        ModelBlit(expected, 720, 540, picture, at.x, at.y, 0, 0, 64, 48, kMagenta);
        Engine()->DrawImage(picture, at.x, at.y, 0);
        EXPECT_TRUE(SameImage(expected, Snapshot(screen()), 720)) << at.x << ", " << at.y;
    }
    SDL_FreeSurface(picture);
}

TEST_F(DrawingTest, TileBkgDrawsOneExtraColumnAndRowOnePixelHigh)
{
    // Only the tile's top-left pixel is red, so each red pixel marks a copy.
    SDL_Surface* tile =
        MakePicture(100, 100, [](int x, int y) { return x == 0 && y == 0 ? kRed : 0x0000FF; });
    FillRgb(screen(), kGreen);
    // Tiling 250 by 250 with a 100-pixel tile puts copies at x 0, 100 and 200 and at y -1, 99 and
    // 199, so the tiles reach column 299 and row 298.
    Engine()->TileBkg(tile, 100, 100, 250, 250);

    std::vector<std::pair<int, int>> corners;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 720; ++x)
            if (RgbAt(screen(), x, y) == kRed)
                corners.push_back({x, y});
    // The copies at y -1 lose their top row; those at y 99 and 199 keep it.
    const std::vector<std::pair<int, int>> expected = {{0, 99},    {0, 199},  {100, 99},
                                                       {100, 199}, {200, 99}, {200, 199}};
    // The scan gathers corners row by row; sorting puts them in x-then-y order to match the list.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, expected);
    EXPECT_EQ(RgbAt(screen(), 299, 298), 0x0000FFu) << "the last column and row are covered";
    // There is no fourth column at x 300 and nothing below row 298.
    EXPECT_EQ(RgbAt(screen(), 300, 100), kGreen);
    EXPECT_EQ(RgbAt(screen(), 100, 299), kGreen);
    SDL_FreeSurface(tile);
}

TEST_F(DrawingTest, BlackPixelTiledOverTheTitleAreaBlacksOutTheDisplay)
{
    SDL_Surface* black = MakePicture(1, 1, [](int, int) { return 0; });
    FillRgb(screen(), kGreen);
    // 800 by 600 is larger than the 720 by 540 display, so the copies past its edges are clipped
    // and every pixel turns black.
    Engine()->TileBkg(black, 1, 1, 800, 600);
    EXPECT_TRUE(SameImage(Image(720 * 540, 0), Snapshot(screen()), 720));
    EXPECT_TRUE(black->flags & SDL_SRCCOLORKEY)
        << "the tile is left keyed, as each copy's draw leaves it";
    SDL_FreeSurface(black);
}

class DrawPixelTest : public ::testing::TestWithParam<int> {};

TEST_P(DrawPixelTest, WritesTheMappedColourAtThePixelOnly)
{
    const int bpp = GetParam();
    // Zero masks let SDL choose its default layout for the depth; the assertion below checks that
    // each pixel really takes bpp / 8 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 4, bpp, 0, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, bpp / 8);
    SDL_FillRect(surface, nullptr, 0);
    // A bare engine pointed at the small surface rather than the world's display; DrawPixel is
    // called between Lock and Unlock.
    GameEngine engine;
    engine.screen = surface;
    engine.Lock();
    engine.DrawPixel(5, 2, 200, 100, 50);
    engine.Unlock();

    const Uint32 mapped = SDL_MapRGB(surface->format, 200, 100, 50);
    // Shifting 1u by 32 is undefined in C++, so 32 bits take the full mask directly; 16 bits give
    // 0xFFFF and 24 give 0xFFFFFF.
    const Uint32 mask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(ReadPixel(surface, x, y), (x == 5 && y == 2) ? (mapped & mask) : 0u)
                << x << "," << y;
    if (bpp == 24) {
        // Pixel (5, 2) starts two pitches down and 5 × 3 = 15 bytes across; its first byte must
        // hold the mapped colour's lowest byte and its third byte the highest.
        const Uint8* p = static_cast<Uint8*>(surface->pixels) + 2 * surface->pitch + 15;
        EXPECT_EQ(p[0], mapped & 0xFF) << "lowest byte first";
        EXPECT_EQ(p[2], (mapped >> 16) & 0xFF);
    }
    SDL_FreeSurface(surface);
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, DrawPixelTest, ::testing::Values(8, 16, 24, 32));

// flags are ORed into a software surface so that it asks to be locked; locksHeld is the count
// LocksHeldOn must report between Lock and Unlock.
struct LockCase {
    const char* name;
    Uint32 flags; // added to a software surface's flags
    int locksHeld;
};

class LockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockTest, LocksTheDisplayOnlyWhenItMustBeLocked)
{
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 4, 32, 0, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    surface->flags |= GetParam().flags;
    GameEngine engine;
    engine.screen = surface;
    engine.Lock();
    EXPECT_EQ(LocksHeldOn(surface), GetParam().locksHeld);
    engine.Unlock();
    EXPECT_EQ(LocksHeldOn(surface), 0);
    surface->flags &= ~GetParam().flags;
    SDL_FreeSurface(surface);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, LockTest,
                         ::testing::Values(LockCase{"Software", 0, 0},
                                           LockCase{"Hardware", SDL_HWSURFACE, 1},
                                           LockCase{"AsyncBlit", SDL_ASYNCBLIT, 1}),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             return info.param.name;
                         });

// A sheet of our own: every pixel tells its place, except a sprinkle of black
// that the text's black key must leave see-through.
Uint32 SheetColour(int x, int y)
{
    // Black falls where 7x + 3y is a multiple of 11, such as (0, 0) or (1, 5); elsewhere the 0x80
    // blue byte keeps the colour from being black.
    if ((x * 7 + y * 3) % 11 == 0)
        return 0;
    return static_cast<Uint32>(x) << 16 | static_cast<Uint32>(y) << 8 | 0x80;
}

// One glyph that must appear: destX on the display, and the top-left of its 16 by 16 cell on the
// sheet; its y is the case's y.
struct Glyph {
    int destX, srcX, srcY;
};

struct TextCase {
    const char* name;
    const char* text; // drawn with DText, or nullptr to draw `number`
    int number;
    int x, y;
    std::vector<Glyph> glyphs;
};

class TextTest : public DrawingTest, public ::testing::WithParamInterface<TextCase> {
protected:
    void SetUp() override
    {
        // The engine's font is swapped for the sheet, and TearDown puts it back before freeing the
        // sheet, so the engine never holds the freed surface.
        DrawingTest::SetUp();
        sheet = MakePicture(256, 128, SheetColour);
        savedFont = Engine()->font;
        Engine()->font = sheet;
    }
    void TearDown() override
    {
        Engine()->font = savedFont;
        SDL_FreeSurface(sheet);
    }
    SDL_Surface* sheet = nullptr;
    SDL_Surface* savedFont = nullptr;
};

TEST_P(TextTest, DrawsEachGlyphRectangleAtItsPen)
{
    const TextCase& c = GetParam();
    FillRgb(screen(), kGreen);
    Image expected(720 * 540, kGreen);
    // Each glyph is modelled as a 16 by 16 blit keyed on black, the key the text draw sets on the
    // sheet.
    for (const Glyph& g : c.glyphs)
        ModelBlit(expected, 720, 540, sheet, g.destX, c.y, g.srcX, g.srcY, 16, 16, 0);

    if (c.text)
        Engine()->DText(c.text, c.x, c.y, 0);
    else
        Engine()->DrawNum(c.number, c.x, c.y);
    EXPECT_TRUE(SameImage(expected, Snapshot(screen()), 720));
}

// The first glyph sits one 9-pixel pen step right of x. A character c reads cell column c % 16 and
// row c / 16, 16 pixels each: 'A' (65) reads (16, 64), and column 0 reads from x 1. Bytes from
// 0x80 up draw nothing but still advance the pen, so 'B' lands at 136. -25 shows '-' (45) at (208,
// 32), then '2' and '5'.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextTest,
    ::testing::Values(
        TextCase{"Empty", "", 0, 100, 20, {}},
        TextCase{"LetterA", "A", 0, 100, 20, {{109, 16, 64}}},
        TextCase{"Space", " ", 0, 100, 20, {{109, 1, 32}}},
        TextCase{"ColumnZeroGlyphsReadOnePixelRight",
                 "0Pp@",
                 0,
                 10,
                 5,
                 {{19, 1, 48}, {28, 1, 80}, {37, 1, 112}, {46, 1, 64}}},
        TextCase{"HighBytesDrawNothingButAdvance",
                 "A\xC8\x80"
                 "B",
                 0,
                 100,
                 20,
                 {{109, 16, 64}, {136, 32, 64}}},
        TextCase{"Zero", nullptr, 0, 650, 20, {{659, 1, 48}}},
        TextCase{
            "Negative", nullptr, -25, 300, 460, {{309, 208, 32}, {318, 32, 48}, {327, 80, 48}}},
        TextCase{"Lowest",
                 nullptr,
                 -2147483647 - 1,
                 0,
                 500,
                 {{9, 208, 32},
                  {18, 32, 48},
                  {27, 16, 48},
                  {36, 64, 48},
                  {45, 112, 48},
                  {54, 64, 48},
                  {63, 128, 48},
                  {72, 48, 48},
                  {81, 96, 48},
                  {90, 64, 48},
                  {99, 128, 48}}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST_F(TextTest, LeavesTheSheetKeyedBlack)
{
    // A single letter is enough to leave the sheet carrying the colour-key flag with black as its
    // key.
    Engine()->DText("x", 0, 0, 0);
    EXPECT_TRUE(sheet->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(sheet->format->colorkey, SDL_MapRGB(sheet->format, 0, 0, 0));
}

} // namespace
