// The page work split over threads (the frames of a page's JSON, the alpha bleed of its
// rows): the same bytes for any number of threads, and ranges joined into a whole.
#include "sheet/AlphaBleed.h"
#include "sheet/SheetJson.h"
#include "sheet/SheetLayout.h"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace zarvel::sheet;

namespace {

// Two pages of `perPage` trimmed frames each, of several items and animations, with pivots
// whose fractions print with many digits.
std::vector<RenderedSheet> twoPages(int perPage)
{
    std::vector<RenderedSheet> pages(2);
    int order = 0;
    for (RenderedSheet& page : pages) {
        page.image = QImage(300, 200, QImage::Format_ARGB32);
        page.image.fill(0);
        for (int k = 0; k < perPage; ++k, ++order) {
            SheetFrame frame;
            frame.name = (k % 3 == 0 ? "sit_" : "walk_") + std::to_string(k % 7 + 1) + ".bmp";
            frame.prefix = "item" + std::to_string(order / 20) + "/";
            frame.variant = 0;
            frame.composed = true;
            frame.x = order % 280;
            frame.y = order % 190;
            frame.width = 5 + k % 11;
            frame.height = 3 + k % 13;
            frame.sourceX = k % 17;
            frame.sourceY = k % 19;
            frame.pivotX = 80 + k % 3;
            frame.pivotY = 100 + k % 5;
            frame.order = order;
            page.frames.push_back(frame);
        }
    }
    return pages;
}

} // namespace

TEST(PageThreads, JsonFramesPrintAlikeOnAnyNumberOfThreads)
{
    const std::vector<RenderedSheet> pages = twoPages(900);
    SheetLayout options;
    options.trim = true;
    options.transparent = true;
    const AtlasNames names = atlasNames(pages, options);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        options.jobs = 1;
        const std::string one = sheetJson(pages, page, names, options, "atlas.png", {"other.json"});
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(one);
        ASSERT_EQ(parsed["frames"].size(), 900u);
        const auto& first = parsed["frames"].begin().value();
        EXPECT_EQ(first["frame"]["w"], pages[std::size_t(page)].frames[0].width);
        EXPECT_EQ(first["spriteSourceSize"]["y"], pages[std::size_t(page)].frames[0].sourceY);
        EXPECT_DOUBLE_EQ(first["pivot"]["x"].get<double>(), 80.0 / 161);
        EXPECT_EQ(parsed["meta"]["related_multi_packs"][0], "other.json");
        for (const int jobs : {2, 3, 8, 64}) {
            options.jobs = jobs;
            EXPECT_EQ(sheetJson(pages, page, names, options, "atlas.png", {"other.json"}), one) << jobs << " threads";
        }
    }
}

TEST(PageThreads, AlphaBleedAlikeOnAnyNumberOfThreads)
{
    // Visible pixels scattered over every row, half transparent ones among them, so that
    // each range's first and last rows bleed from the ranges beside them.
    QImage image(41, 333, QImage::Format_ARGB32);
    image.fill(0);
    unsigned seed = 7;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 9 == 0)
                image.setPixel(x, y, qRgba(int(seed >> 8) & 0xFF, int(seed >> 3) & 0xFF, int(seed >> 20) & 0xFF,
                                           (seed >> 12) % 2 ? 255 : 90));
        }
    QImage one = image.copy();
    bleedAlpha(one, 1);
    ASSERT_NE(one, image); // some pixels took their neighbours' colour
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(one.pixel(x, y)), qAlpha(image.pixel(x, y))) << x << "," << y;
    for (const int threads : {2, 3, 10, 100}) {
        QImage many = image.copy();
        bleedAlpha(many, threads);
        EXPECT_EQ(many, one) << threads << " threads";
    }
}
