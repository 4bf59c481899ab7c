#pragma once

// The onion skin: the items of the frames before and after the edited one, drawn faintly as
// a guide where the edited item leaves the picture empty. Only ever drawn for the screen:
// never into an item, never into a rendered frame.

#include "core/Bitmap.h"
#include "core/Color.h"

namespace zarvel::core {

// How much of a neighbour's pixel shows over what lies beneath, in percent.
constexpr int kOnionSkinPercent = 35;

// `under` with `over` laid on it faintly.
TColor onionSkinColor(TColor under, TColor over);

// Lays the non-white pixels of a neighbour frame's item (at skinX, skinY, by its own anchors)
// faintly over the preview, except where the edited item (at itemX, itemY) has a pixel of
// its own; clipped to the preview.
void drawOnionSkin(Bitmap& preview, const Bitmap& skin, int skinX, int skinY, const Bitmap& item, int itemX,
                   int itemY);

} // namespace zarvel::core
