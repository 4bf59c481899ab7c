#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zarvel::core {

// A colourway: the same item in other colours, made when it is drawn rather than kept as a
// copy, so that every revision of the item reaches each of its colourways.

// Pairs of colours: every pixel of the first colour becomes the second. The pairs apply all
// at once (a map of red to green and green to red swaps them).
using ColourMap = std::vector<std::pair<TColor, TColor>>;

// What applying a colourway to one bitmap did.
struct ColourwayResult {
    std::size_t pixels = 0; // pixels changed
    // Colours the bitmap's colour table cannot hold: the colour wanted and the table's
    // nearest entry it became, in the map's order.
    std::vector<std::pair<TColor, TColor>> nearest;
    // Colours of the map the bitmap does not hold at all.
    std::vector<TColor> absent;
};

// Applies the map to the item's pixels (as the editor holds them), storing each new colour
// as the pen stores it: in a bitmap with a colour table, the table's nearest entry, though
// never white (the empty space around the item) for a colour that is not white. White as a
// colour to replace is passed over: it is no pixel of the item.
ColourwayResult applyColourway(Bitmap& item, const ColourMap& map);

// "RRGGBB" (an optional leading '#') as a colour; false when the text is not one.
bool parseHexColor(const std::string& text, TColor& color);

// Reads "RRGGBB" = "RRGGBB" pairs' texts into a map; false with the offending text in
// `bad` when one is not a colour.
bool parseColourMap(const std::vector<std::pair<std::string, std::string>>& texts, ColourMap& map,
                    std::string& bad);

} // namespace zarvel::core
