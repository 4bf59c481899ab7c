/*
 * Blends a neighbour frame's item into the preview, pixel by pixel, wherever the edited item is
 * empty. The settings yield a percent for each distance; drawOnionSkin clips, skips covered
 * pixels, and mixes the rest through onionSkinColor. Each call blends onto what the preview
 * already holds, so skins add up and their order matters.
 */
#include "core/frame/OnionSkin.h"

#include <algorithm>
#include <vector>

namespace zarvel::core {

OnionSkinSettings OnionSkinSettings::clamped() const
{
    OnionSkinSettings settings = *this;
    settings.frames = std::clamp(frames, kMinFrames, kMaxFrames);
    settings.percent = std::clamp(percent, kMinPercent, kMaxPercent);
    return settings;
}

int OnionSkinSettings::percentAt(int distance) const
{
    // Clamping first keeps frames at 1 or more, so the division below is sound. Half of frames is
    // added to round to the nearest: 35 percent over 3 frames gives 35, 23 and 12.
    const OnionSkinSettings s = clamped();
    const int k = std::clamp(distance, 1, s.frames);
    return (s.percent * (s.frames - k + 1) + s.frames / 2) / s.frames;
}

TColor onionSkinColor(TColor under, TColor over, int percent)
{
    // The 50 rounds to the nearest: 200 under 100 at 35 percent is 16550 / 100 = 165. A percent
    // within 0 to 100 keeps the result in a byte.
    const auto mix = [percent](int a, int b) { return (a * (100 - percent) + b * percent + 50) / 100; };
    return rgb(std::uint8_t(mix(redOf(under), redOf(over))), std::uint8_t(mix(greenOf(under), greenOf(over))),
               std::uint8_t(mix(blueOf(under), blueOf(over))));
}

TColor onionSkinColor(TColor under, TColor over)
{
    return onionSkinColor(under, over, kOnionSkinPercent);
}

TColor onionSkinTinted(TColor over, TColor tint)
{
    return onionSkinColor(over, tint, 50);
}

void drawOnionSkin(Bitmap& preview, const Bitmap& skin, int skinX, int skinY, const Bitmap& item, int itemX,
                   int itemY)
{
    drawOnionSkin(preview, skin, skinX, skinY, item, itemX, itemY, kOnionSkinPercent, clInvalid);
}

void drawOnionSkin(Bitmap& preview, const Bitmap& skin, int skinX, int skinY, const Bitmap& item, int itemX,
                   int itemY, int percent, TColor tint)
{
    // A skin 20 wide at -5 covers columns 0 to 14, read from row entries 5 to 19.
    const int left = std::max(0, skinX);
    const int right = std::min(preview.width(), skinX + skin.width());
    if (left >= right)
        return;
    std::vector<TColor> row(std::size_t(skin.width()));
    for (int y = std::max(0, skinY); y < std::min(preview.height(), skinY + skin.height()); ++y) {
        skin.readRow(y - skinY, row.data());
        for (int x = left; x < right; ++x) {
            const TColor over = row[std::size_t(x - skinX)];
            if (over == clWhite)
                continue;
            const TColor own = item.pixel(x - itemX, y - itemY); // clInvalid outside the item
            if (own != clWhite && own != clInvalid)
                continue;
            // The tint is applied to the neighbour's colour before the blend, so `percent` governs
            // the tinted colour.
            preview.setPixel(x, y, onionSkinColor(preview.pixel(x, y), tint == clInvalid ? over : onionSkinTinted(over, tint),
                                                  percent));
        }
    }
}

} // namespace zarvel::core
