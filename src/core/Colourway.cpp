/*
 * Recolours a bitmap by exact colour matches and turns hexadecimal text into the colour pairs for
 * it. parseColourMap reads each pair through parseHexColor, and the resulting map is what
 * applyColourway takes. The recolouring changes the bitmap in place and reports how many pixels
 * changed, which source colours never occurred and which targets were replaced by another stored
 * colour.
 */
#include "core/Colourway.h"

#include <algorithm>
#include <unordered_map>

namespace zarvel::core {

ColourwayResult applyColourway(Bitmap& item, const ColourMap& map)
{
    ColourwayResult result;
    std::unordered_map<TColor, TColor> to;
    std::unordered_map<TColor, bool> seen;
    for (const auto& [from, into] : map) {
        // Targets are resolved to what storedColor gives before a pixel changes. emplace keeps the
        // first target when a source colour is listed twice.
        to.emplace(from, item.storedColor(into));
        seen.emplace(from, false);
    }
    std::vector<TColor> row(std::size_t(std::max(item.width(), 0)));
    for (int y = 0; y < item.height(); ++y) {
        // Lookups use this copy of the row, not pixels already changed, so a map can swap two
        // colours in a single pass.
        item.readRow(y, row.data());
        for (int x = 0; x < item.width(); ++x) {
            const auto found = to.find(row[std::size_t(x)]);
            if (found == to.end())
                continue;
            // Marked before the equality test, so a colour mapped to itself counts as present
            // though no pixel is changed.
            seen[found->first] = true;
            if (found->second == row[std::size_t(x)])
                continue;
            item.setPixel(x, y, found->second);
            ++result.pixels;
        }
    }
    // Walks the map itself, not the hash tables, so the reports follow the order of the pairs
    // given.
    for (const auto& [from, into] : map) {
        if (!seen[from]) {
            result.absent.push_back(from);
            continue;
        }
        const TColor stored = to.at(from);
        if (stored != into)
            result.nearest.emplace_back(into, stored);
    }
    return result;
}

// Takes exactly six hex digits in either case, with an optional leading '#'. "#1A2b3C" builds
// 0x1A2B3C, split into red 26, green 43 and blue 60. On false, colour is left as it was.
bool parseHexColor(const std::string& text, TColor& colour)
{
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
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
    colour = rgb(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
    return true;
}

// Stops at the first text that does not parse and hands it back in bad; map then still holds the
// pairs before it. bad is not touched on success.
bool parseColourMap(const std::vector<std::pair<std::string, std::string>>& texts, ColourMap& map, std::string& bad)
{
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
