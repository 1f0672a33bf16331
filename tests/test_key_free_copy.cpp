// A picture without a magenta pixel is drawn by the engine's own row copy;
// byte for byte, that must be what SDL's keyed blit makes of the same call.
#include <gtest/gtest.h>

#include "engine/KeyFreeCopy.h"
#include "support/Pictures.h"
#include "support/TestWorld.h"

namespace {

Uint32 Scrambled(int x, int y)
{
    // Multiplies each coordinate by a constant, mixes the two and folds the high bits down, giving
    // a fixed value that changes from pixel to pixel, with the top byte in use.
    Uint32 v = static_cast<Uint32>(x) * 0x9E3779B1u ^ static_cast<Uint32>(y) * 0x85EBCA77u;
    return v ^ v >> 15;
}

// Raw values with the top byte in use, and the key's colour with a top byte,
// which SDL does not take for the key; exact magenta nowhere.
SDL_Surface* MakeKeyFreePicture(int w, int h)
{
    SDL_Surface* picture = MakePicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32 value = Scrambled(x + 7, y + 3);
            // Where x*y leaves 1 after dividing by 7, as at (1,1) or (2,4), the pixel becomes
            // magenta with a top byte. SDL draws such pixels, and the engine's copy must draw them
            // too.
            if (value == Magenta(picture) || (x * y) % 7 == 1)
                value = Magenta(picture) | 0x5A000000;
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) +
                                      y * picture->pitch)[x] = value;
        }
    return picture;
}

Image RawSnapshot(SDL_Surface* surface)
{
    Image image;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            image.push_back(ReadPixel(surface, x, y));
    return image;
}

void PaintBackdrop(SDL_Surface* screen)
{
    // The same pattern as the picture but unshifted, repainted before each draw, so pixels the
    // picture misses must stay exactly as painted.
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch)[x] =
                Scrambled(x, y);
}

struct PlaceCase {
    const char* name;
    int x, y;
    SDL_Rect clip; // the display's clip rectangle
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

const SDL_Rect kWholeDisplay = {0, 0, 720, 540};

class KeyFreeCopyTest : public WorldTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    void TearDown() override
    {
        // Puts the whole screen back as the clip, so a narrow clip from one case does not stay on
        // the engine's screen.
        SDL_SetClipRect(Engine()->screen, nullptr);
    }
};

TEST_P(KeyFreeCopyTest, WritesWhatSdlsKeyedBlitWrites)
{
    const PlaceCase& c = GetParam();
    SDL_Surface* screen = Engine()->screen;
    SDL_Surface* picture = MakeKeyFreePicture(61, 47);
    NoteKeyFree(picture);
    SDL_Rect clip = c.clip;
    // The clip is set before both draws, so SDL and DrawImage both have to honour it.
    SDL_SetClipRect(screen, &clip);
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, Magenta(picture));

    PaintBackdrop(screen);
    // The cast narrows 65576 to 40 and 65566 to 30, so SDL draws at (40, 30). DrawImage gets the
    // full ints and must land in the same place.
    SDL_Rect destination = {static_cast<Sint16>(c.x), static_cast<Sint16>(c.y), 0, 0};
    SDL_UpperBlit(picture, nullptr, screen, &destination);
    const Image bySdl = RawSnapshot(screen);

    // With the key cleared here, the key flag checked after DrawImage must come from DrawImage
    // itself.
    SDL_SetColorKey(picture, 0, 0);
    PaintBackdrop(screen);
    ASSERT_TRUE(CopyKeyFree(picture, screen, 0, 0)) << "the picture is taken as key-free";
    // Wipes what CopyKeyFree drew at (0, 0), so only DrawImage's output is compared.
    PaintBackdrop(screen);
    Engine()->DrawImage(picture, c.x, c.y, 0);
    EXPECT_TRUE(SameImage(bySdl, RawSnapshot(screen), 720));
    EXPECT_TRUE(picture->flags & SDL_SRCCOLORKEY) << "the draw leaves the key set, as before";
    EXPECT_EQ(picture->format->colorkey, Magenta(picture));
    SDL_FreeSurface(picture);
}

INSTANTIATE_TEST_SUITE_P(Places, KeyFreeCopyTest,
                         ::testing::Values(PlaceCase{"Inside", 100, 50, kWholeDisplay},
                                           PlaceCase{"WholeDisplay", 0, 0, kWholeDisplay},
                                           PlaceCase{"PastTopLeft", -20, -30, kWholeDisplay},
                                           PlaceCase{"PastBottomRight", 690, 510, kWholeDisplay},
                                           PlaceCase{"OffTheRight", 720, 100, kWholeDisplay},
                                           PlaceCase{"OffTheTop", 100, -47, kWholeDisplay},
                                           PlaceCase{"FarAway", 5000, 5000, kWholeDisplay},
                                           PlaceCase{"CoordinatesNarrowedTo16Bits", 65536 + 40,
                                                     65536 + 30, kWholeDisplay},
                                           PlaceCase{"ClippedByTheDisplayClipRectangle", 90, 90,
                                                     SDL_Rect{100, 95, 23, 30}}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return info.param.name;
                         });

TEST_F(WorldTest, APictureWithOneMagentaPixelIsLeftToSdl)
{
    SDL_Surface* picture = MakeKeyFreePicture(20, 20);
    // Exact magenta at (19, 19) makes the picture no longer key-free, even after NoteKeyFree.
    reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + 19 * picture->pitch)[19] =
        Magenta(picture);
    NoteKeyFree(picture);
    EXPECT_FALSE(CopyKeyFree(picture, Engine()->screen, 0, 0));
    FillRgb(Engine()->screen, 0x123456);
    Engine()->DrawImage(picture, 0, 0, 0);
    // SDL's keyed blit skips that pixel, so the backdrop colour is still there.
    EXPECT_EQ(RgbAt(Engine()->screen, 19, 19), 0x123456u) << "the magenta pixel is left out";
    SDL_FreeSurface(picture);
}

TEST_F(WorldTest, TheGamesOwnBackgroundIsTakenAsKeyFree)
{
    EXPECT_TRUE(CopyKeyFree(BKG, TinyEngine()->screen, 0, 0))
        << "the speed-up reaches the picture it was made for";
}

} // namespace
