#pragma once

// The onion skin: the items of the frames before and after the edited one, drawn faintly as
// a guide where the edited item leaves the picture empty. Only ever drawn for the screen:
// never into an item, never into a rendered frame.

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

namespace zarvel::core {

// How much of a neighbour's pixel shows over what lies beneath, in percent.
constexpr int kOnionSkinPercent = 35;

// How the skin shows: the frames each way within the edited frame's animation (1 to 3), how
// much of the nearest shows (10 to 60 percent; each farther one less: the k-th of n shows
// (n - k + 1) / n of it), and whether the previous frames are tinted one colour and the
// next another.
struct OnionSkinSettings {
    static constexpr int kMinFrames = 1;
    static constexpr int kMaxFrames = 3;
    static constexpr int kMinPercent = 10;
    static constexpr int kMaxPercent = 60;
    int frames = 1;
    int percent = kOnionSkinPercent;
    bool tinted = true;

    // Within the ranges.
    OnionSkinSettings clamped() const;
    // The percent of the neighbour `distance` frames away (1 the nearest).
    int percentAt(int distance) const;
};

// The tints: a reddish one for the frames before, a bluish one for those after.
constexpr TColor kOnionPreviousTint = 0x2828E6;
constexpr TColor kOnionNextTint = 0xF07820;

// `under` with `over` laid on it faintly.
TColor onionSkinColor(TColor under, TColor over);
// `under` with `over` laid on it at `percent`.
TColor onionSkinColor(TColor under, TColor over, int percent);
// A neighbour's colour taken halfway towards a tint: the tint tells the side, the colour
// stays recognisable.
TColor onionSkinTinted(TColor over, TColor tint);

// Lays the non-white pixels of a neighbour frame's item (at skinX, skinY, by its own anchors)
// faintly over the preview, except where the edited item (at itemX, itemY) has a pixel of
// its own; clipped to the preview.
void drawOnionSkin(Bitmap& preview, const Bitmap& skin, int skinX, int skinY, const Bitmap& item, int itemX,
                   int itemY);
// The same at `percent`, each pixel tinted towards `tint` first (clInvalid: untinted).
void drawOnionSkin(Bitmap& preview, const Bitmap& skin, int skinX, int skinY, const Bitmap& item, int itemX,
                   int itemY, int percent, TColor tint);

} // namespace zarvel::core
