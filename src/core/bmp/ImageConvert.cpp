/*
 * Converts rows of 0xAARRGGBB pixels into item bitmaps and item pixels back into such rows. Both
 * ways in send each pixel through a ColorMapper, which picks the colour the item stores and adds
 * to the caller's ConversionReport; describeConversion then words that report. Conversions only
 * add to a report and do not clear it, so one report passed to two conversions holds the sum of
 * both. Neither conversion calls imageSizeRefusal itself.
 */
#include "core/bmp/ImageConvert.h"

#include "core/bmp/Bmp.h"
#include "core/editing/PixelTools.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace zarvel::core {

namespace {

// Stores outside colours into an item as the pen does, remembering what each colour became
// (a sprite holds few colours; the nearest-entry search runs once for each).
class ColorMapper {
public:
    // Keeps references only: the item and the report must outlive the mapper.
    ColorMapper(const Bitmap& item, ConversionReport& report) : m_item(item), m_report(report) {}

    TColor map(std::uint32_t argb)
    {
        const TColor c = itemColorOf(argb);
        // A run of one colour skips the hash lookup. m_lastFrom starts as clInvalid, which
        // itemColorOf cannot give as its top byte is always 0, so the first pixel goes on to the
        // table.
        if (c == m_lastFrom)
            return count(c, m_lastTo);
        auto found = m_known.find(c);
        if (found == m_known.end()) {
            // Only near-black needs the detour; other colours take what the item stores for them.
            const TColor stored = c == kNearBlack ? nearBlackStored() : m_item.storedColor(c);
            found = m_known.emplace(c, stored).first;
            if (stored != c)
                m_report.changedColors.emplace_back(c, stored);
        }
        m_lastFrom = c;
        m_lastTo = found->second;
        return count(c, m_lastTo);
    }

private:
    // What near-black is stored as: a colour table's nearest entry, unless that is pure
    // black (which would vanish at the next load); then the nearest entry that is not.
    TColor nearBlackStored() const
    {
        const TColor stored = m_item.storedColor(kNearBlack);
        if (stored != clBlack)
            return stored;
        TColor best = stored;
        // -1 means no entry taken yet, so the first entry that is not black is accepted at
        // whatever distance. With no such entry, best stays as it began.
        int bestDistance = -1;
        for (const TColor entry : m_item.colorTable()) {
            const int r = redOf(entry), g = greenOf(entry), b = blueOf(entry);
            // Squared distance from 010101: grey 101010 gives 3 * 15 * 15 = 675, pure red 254 *
            // 254 + 1 + 1 = 64518, so the grey wins. On a tie the earlier entry stays.
            const int distance = (r - 1) * (r - 1) + (g - 1) * (g - 1) + (b - 1) * (b - 1);
            if (entry != clBlack && (bestDistance < 0 || distance < bestDistance)) {
                best = entry;
                bestDistance = distance;
            }
        }
        return best;
    }

    TColor count(TColor from, TColor to)
    {
        // Runs for every pixel, while changedColors grows once per colour. `from` has been through
        // itemColorOf, so black stored as 010101 is no change here; countBlack counts it.
        m_report.changedPixels += from != to;
        return to;
    }

    const Bitmap& m_item;
    ConversionReport& m_report;
    std::unordered_map<TColor, TColor> m_known;
    TColor m_lastFrom = clInvalid;
    TColor m_lastTo = clInvalid;
};

// Looks at the raw pixels, since after itemColorOf a black pixel and a real 010101 are the same.
// The alpha limit must match itemColorOf: 0x80000000 counts, 0x7F000000 becomes white and does
// not.
std::size_t countBlack(const std::uint32_t* row, int width)
{
    std::size_t black = 0;
    for (int x = 0; x < width; ++x)
        black += (row[x] >> 24) >= 128 && (row[x] & 0xFFFFFF) == 0;
    return black;
}

} // namespace

std::string imageSizeRefusal(std::int64_t width, std::int64_t height)
{
    // The sides are tested first, so that huge values never reach the multiplication.
    if (width <= kMaxBitmapSide && height <= kMaxBitmapSide && width * height <= kMaxBitmapPixels)
        return {};
    return std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than an item can be ("
           + std::to_string(kMaxBitmapSide) + " pixels on a side, " + std::to_string(kMaxBitmapPixels) + " in all)";
}

Bitmap convertImage(const std::uint32_t* pixels, int width, int height, std::size_t stride,
                    const PixelFormat& format, ConversionReport& report)
{
    Bitmap item(width, height, format);
    ColorMapper mapper(item, report);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + std::size_t(y) * stride;
        report.blackPixels += countBlack(row, width);
        for (int x = 0; x < width; ++x)
            item.setPixel(x, y, mapper.map(row[x]));
    }
    return item;
}

// The size comes from the item alone: `pixels` must hold at least its height in rows, each with
// its width in pixels.
std::size_t convertInto(Bitmap& item, const std::uint32_t* pixels, std::size_t stride, ConversionReport& report)
{
    ColorMapper mapper(item, report);
    // A negative width cast to size_t would ask for a huge buffer.
    std::vector<TColor> current(std::size_t(std::max(item.width(), 0)));
    std::size_t written = 0;
    for (int y = 0; y < item.height(); ++y) {
        const std::uint32_t* row = pixels + std::size_t(y) * stride;
        report.blackPixels += countBlack(row, item.width());
        // Reads the whole row before any of its pixels is written.
        item.readSpan(y, 0, item.width(), current.data());
        for (int x = 0; x < item.width(); ++x) {
            const TColor c = mapper.map(row[x]);
            // c is already the colour as stored, so a source colour that the table rounds still
            // matches the pixel an earlier conversion left, and nothing is written.
            if (c != current[std::size_t(x)]) {
                item.setPixel(x, y, c);
                ++written;
            }
        }
    }
    return written;
}

std::string describeConversion(const ConversionReport& report)
{
    const auto hex = [](TColor c) {
        // Six digits and the closing zero take 7 of the 8 bytes. Red comes first here, so clRed
        // (0x0000FF) reads FF0000.
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", redOf(c), greenOf(c), blueOf(c));
        return std::string(text);
    };
    std::string text;
    if (report.changedPixels > 0) {
        text = std::to_string(report.changedPixels) + (report.changedPixels == 1 ? " pixel" : " pixels")
             + " took the nearest colour of the item's table: ";
        constexpr std::size_t kShown = 5;
        for (std::size_t i = 0; i < report.changedColors.size() && i < kShown; ++i) {
            if (i > 0)
                text += ", ";
            text += hex(report.changedColors[i].first) + " as " + hex(report.changedColors[i].second);
        }
        // With 7 changed colours, 5 are listed and " and 2 more" follows.
        if (report.changedColors.size() > kShown)
            text += " and " + std::to_string(report.changedColors.size() - kShown) + " more";
    }
    if (report.blackPixels > 0) {
        if (!text.empty())
            text += "; ";
        text += std::to_string(report.blackPixels) + (report.blackPixels == 1 ? " pure black pixel" : " pure black pixels")
              + " became 010101 (pure black turns transparent when the item is loaded)";
    }
    return text;
}

void exportPixels(const Bitmap& item, const PixelRect& rect, std::uint32_t* out, std::size_t stride)
{
    // The output starts at the clipped rectangle's top left corner; pixels of `out` beyond the
    // clipped size are not written.
    const PixelRect r = clippedTo(rect, item);
    std::vector<TColor> row(std::size_t(std::max(r.width(), 0)));
    for (int y = r.top; y < r.bottom; ++y) {
        item.readSpan(y, r.left, r.width(), row.data());
        std::uint32_t* to = out + std::size_t(y - r.top) * stride;
        for (int x = 0; x < r.width(); ++x) {
            const TColor c = row[std::size_t(x)];
            // Swaps red and blue between the two layouts: clRed 0x0000FF becomes 0xFFFF0000. White
            // gets alpha 0, which itemColorOf turns back into white.
            to[x] = c == clWhite ? 0x00FFFFFFu
                                 : 0xFF000000u | (std::uint32_t(redOf(c)) << 16) | (std::uint32_t(greenOf(c)) << 8) | blueOf(c);
        }
    }
}

} // namespace zarvel::core
