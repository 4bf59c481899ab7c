/*
 * Blends a neighbour frame's picture into the preview row by row. drawOnionSkin clips the skin's
 * rectangle to the preview, skips pixels that must stay untouched and passes the rest to
 * onionSkinColor.
 */
#include "core/OnionSkin.h"

#include <algorithm>
#include <vector>

namespace zarvel::core {

TColor onionSkinColor(TColor under, TColor over)
{
    // Adding 50 before dividing rounds to the nearest value: 255 under 0 gives (255 * 65 + 50) /
    // 100 = 166.
    const auto mix = [](int a, int b) { return (a * (100 - kOnionSkinPercent) + b * kOnionSkinPercent + 50) / 100; };
    return rgb(std::uint8_t(mix(redOf(under), redOf(over))), std::uint8_t(mix(greenOf(under), greenOf(over))),
               std::uint8_t(mix(blueOf(under), blueOf(over))));
}

void drawOnionSkin(Bitmap& preview, const Bitmap& skin, int skinX, int skinY, const Bitmap& item, int itemX,
                   int itemY)
{
    const int left = std::max(0, skinX);
    const int right = std::min(preview.width(), skinX + skin.width());
    if (left >= right)
        return;
    std::vector<TColor> row(std::size_t(skin.width()));
    for (int y = std::max(0, skinY); y < std::min(preview.height(), skinY + skin.height()); ++y) {
        skin.readRow(y - skinY, row.data());
        for (int x = left; x < right; ++x) {
            // The buffer starts at the skin's own left edge, not the clipped one: with skinX -3,
            // preview column 0 reads row[3].
            const TColor over = row[std::size_t(x - skinX)];
            if (over == clWhite)
                continue;
            const TColor own = item.pixel(x - itemX, y - itemY); // clInvalid outside the item
            if (own != clWhite && own != clInvalid)
                continue;
            preview.setPixel(x, y, onionSkinColor(preview.pixel(x, y), over));
        }
    }
}

} // namespace zarvel::core
