/*
 * Recolours a bitmap through a map of colour pairs and reads such maps from hex text.
 * applyColourway first settles what each new colour becomes in this bitmap, then rewrites the
 * pixels row by row, and last reports in the map's order what was missing or had to be
 * approximated. The bitmap is changed in place, so a caller that still needs the old colours has
 * to copy it beforehand.
 */
#include "core/frame/Colourway.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace zarvel::core {

namespace {

std::int64_t squaredDistance(TColor a, TColor b)
{
    std::int64_t sum = 0;
    for (int shift : {0, 8, 16}) {
        const std::int64_t d = std::int64_t((a >> shift) & 0xFF) - std::int64_t((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The colour a pixel of the item holds when `wanted` is written: as the pen stores it, but
// never white (the item's empty space) for a colour that is not white, so that no part of
// a recoloured item vanishes; the nearest other entry instead (lowest index on a tie).
TColor storedAs(const Bitmap& item, TColor wanted)
{
    const TColor stored = item.storedColor(wanted);
    if (stored != clWhite || wanted == clWhite)
        return stored;
    // Remains white if the table has no other entry, or if there is no table to search.
    TColor best = stored;
    std::int64_t bestDistance = -1;
    for (TColor entry : item.colorTable()) {
        if (entry == clWhite)
            continue;
        const std::int64_t distance = squaredDistance(entry, wanted);
        // Strictly less, so that the earlier entry wins a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

ColourwayResult applyColourway(Bitmap& item, const ColourMap& map)
{
    ColourwayResult result;
    std::unordered_map<TColor, TColor> to;
    std::unordered_map<TColor, bool> seen;
    for (const auto& [from, into] : map) {
        if (from == clWhite)
            continue; // the item's empty space is no colour of it
        // emplace keeps an existing key: if a colour is listed twice, the first pair decides its
        // pixels.
        to.emplace(from, storedAs(item, into));
        seen.emplace(from, false);
    }
    std::vector<TColor> row(std::size_t(std::max(item.width(), 0)));
    for (int y = 0; y < item.height(); ++y) {
        item.readRow(y, row.data());
        // Lookups use the row as it was read, not the bitmap being written, and each pixel is
        // visited once. That lets a pair of opposite entries swap two colours: a pixel just turned
        // from red to green is not turned back.
        for (int x = 0; x < item.width(); ++x) {
            const auto found = to.find(row[std::size_t(x)]);
            if (found == to.end())
                continue;
            // Marked before the equality test, so a colour that maps to itself counts as present
            // though it changes no pixels.
            seen[found->first] = true;
            if (found->second == row[std::size_t(x)])
                continue;
            item.setPixel(x, y, found->second);
            ++result.pixels;
        }
    }
    for (const auto& [from, into] : map) {
        if (from == clWhite)
            continue;
        // A colour that is absent is not also listed under nearest, since no pixel took the
        // approximated colour.
        if (!seen[from]) {
            result.absent.push_back(from);
            continue;
        }
        const TColor stored = to.at(from);
        // Differs when the bitmap could not hold the wanted colour exactly, or when storedAs
        // steered it away from white.
        if (stored != into)
            result.nearest.emplace_back(into, stored);
    }
    return result;
}

bool parseHexColor(const std::string& text, TColor& colour)
{
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Exactly six digits, so the value fits 24 bits and cannot overflow. The caller's colour is
    // left untouched on failure.
    if (digits.size() != 6)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        value = value * 16 + unsigned(d);
    }
    // The casts keep the low byte of each shift: "#FF8000" gives red 255, green 128, blue 0.
    colour = rgb(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
    return true;
}

bool parseColourMap(const std::vector<std::pair<std::string, std::string>>& texts, ColourMap& map, std::string& bad)
{
    // Emptied first, so pairs from an earlier call do not linger. After a failure the map holds
    // the pairs read before the bad text, so it is complete only when the result is true.
    map.clear();
    for (const auto& [fromText, toText] : texts) {
        TColor from = 0;
        TColor into = 0;
        if (!parseHexColor(fromText, from)) {
            bad = fromText;
            return false;
        }
        if (!parseHexColor(toText, into)) {
            bad = toText;
            return false;
        }
        map.emplace_back(from, into);
    }
    return true;
}

} // namespace zarvel::core
