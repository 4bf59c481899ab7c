#include "core/frame/Outfit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zarvel::core;

namespace {

// One character per pixel; '.' is white (left out when drawn).
const std::map<char, TColor> kLegend = {
    {'.', clWhite}, {'P', 0x808080}, {'c', 0x2020C0}, {'s', 0xC02020}, {'h', 0x20C020}, {'b', 0x202020},
};

Bitmap picture(const std::vector<std::string>& rows)
{
    Bitmap bitmap(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, kLegend.at(rows[std::size_t(y)][std::size_t(x)]));
    return bitmap;
}

// The preview's row `y` from column `x` on, `count` pixels, as legend characters ('?' for
// a colour the legend lacks).
std::string rowOf(const Bitmap& preview, int x, int y, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char c = '?';
        for (const auto& [key, colour] : kLegend)
            if (colour == preview.pixel(x + i, y))
                c = key;
        text += c;
    }
    return text;
}

} // namespace

TEST(Outfit, BehindItemsGoUnderThePuppyAndTheOthersOverItInTheirOrder)
{
    const Bitmap puppy = picture({"PPPP"});
    const Bitmap cape = picture({"bbbbbb"});
    const Bitmap coat = picture({"cc.."});
    const Bitmap scarf = picture({".ss."});
    // Listed cape (behind), coat, scarf: the scarf is drawn over the coat, the cape under
    // the puppy, where only its two ends outside the puppy show.
    const std::vector<OutfitLayer> layers = {
        {&coat, 11, 5, false}, {&cape, 10, 5, true}, {&scarf, 11, 5, false}};
    EXPECT_EQ(outfitDrawOrder(layers), (std::vector<int>{1, -1, 0, 2}));
    Bitmap preview;
    composeOutfit(preview, clWhite, puppy, 11, 5, layers);
    EXPECT_EQ(preview.width(), 161);
    EXPECT_EQ(preview.height(), 121);
    EXPECT_EQ(rowOf(preview, 9, 5, 8), ".bcssPb.");
    EXPECT_EQ(rowOf(preview, 9, 4, 8), "........");
}

TEST(Outfit, AnItemLackingTheFrameIsLeftOut)
{
    const Bitmap puppy = picture({"PP"});
    const Bitmap hat = picture({"hh"});
    Bitmap preview;
    composeOutfit(preview, clWhite, puppy, 0, 0, {{nullptr, 0, 0, false}, {&hat, 1, 0, false}});
    EXPECT_EQ(rowOf(preview, 0, 0, 4), "Phh.");
}

TEST(Outfit, CoverCountsThePixelsUnderLayersDrawnLater)
{
    const Bitmap puppy = picture({"PPPP"});
    const Bitmap cape = picture({"bbbbbb"});
    const Bitmap coat = picture({"cccc"});
    const Bitmap scarf = picture({".ss."});
    const std::vector<OutfitLayer> layers = {
        {&cape, 10, 0, true}, {&coat, 11, 0, false}, {&scarf, 11, 0, false}};
    const std::vector<LayerCover> covers = outfitCover(puppy, 11, 0, layers);
    ASSERT_EQ(covers.size(), 3u);
    // The cape: 4 of its 6 pixels under the puppy (and the coat, the scarf).
    EXPECT_EQ(covers[0].pixels, 6u);
    EXPECT_EQ(covers[0].covered, 4u);
    EXPECT_EQ(covers[0].coveredBy, (std::vector<int>{-1, 1, 2}));
    // The coat: half of it under the scarf; the scarf on top is not covered.
    EXPECT_EQ(covers[1].covered, 2u);
    EXPECT_DOUBLE_EQ(covers[1].fraction(), 0.5);
    EXPECT_EQ(covers[1].coveredBy, (std::vector<int>{2}));
    EXPECT_EQ(covers[2].covered, 0u);
    EXPECT_TRUE(covers[2].coveredBy.empty());
}

TEST(Outfit, CoverLeavesOutWhatFallsOutsideThePreview)
{
    const Bitmap puppy = picture({"P"});
    const Bitmap coat = picture({"cccc"});
    const Bitmap scarf = picture({"ssss"});
    // Two of the coat's pixels lie left of the preview: they neither count nor hide.
    const std::vector<LayerCover> covers =
        outfitCover(puppy, 100, 100, {{&coat, -2, 0, false}, {&scarf, -2, 0, false}});
    EXPECT_EQ(covers[0].pixels, 2u);
    EXPECT_EQ(covers[0].covered, 2u);
}
