#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

#include <cstddef>
#include <cstdint>

namespace zarvel::core {

// The preview every frame is composed into. Its column 80 is the middle column, its
// row 81 (40 rows above the bottom edge) the base line.
constexpr int kPreviewWidth = 161;
constexpr int kPreviewHeight = 121;

// Left edge in the preview of a bitmap `width` pixels wide whose anchor is `cx`:
// R(161/2 - width/2) + floor(width/2) - cx with exact halves and R rounding half to even.
// Computed wider; the low 32 bits are kept.
int placementLeft(int width, int cx);

// Top edge in the preview of a bitmap `height` pixels high whose anchor is `cy`:
// 121 - height - cy - 40, so that its bottom edge lies cy rows above the base line.
// Fails with "Integer overflow" when a step leaves the 32-bit range.
int placementTop(int height, int cy);

// A frame's two anchor values.
struct AnchorCenters {
    int x = 0;
    int y = 0;
    bool operator==(const AnchorCenters& other) const { return x == other.x && y == other.y; }
    bool operator!=(const AnchorCenters& other) const { return !(*this == other); }
};

// The anchor values plus a move's deltas (as the undo history records them). In the
// preview, a move to the right lowers CenterX, a move upwards raises CenterY: one preview
// pixel to the right is the delta (-1, 0), one up (0, +1). A value that would leave the
// 32-bit signed range fails with "Integer overflow", and neither value moves.
AnchorCenters movedCenters(AnchorCenters centers, std::int64_t centerXDelta, std::int64_t centerYDelta);

// The puppy tint of one colour: white and black stay, any other colour is ANDed with
// the tint.
TColor tintColor(TColor color, TColor tint);

// Tints every pixel of a puppy bitmap by tintColor, in place.
void tintPuppy(Bitmap& puppy, TColor tint);

// Turns every pure black pixel of an item white (empty); near-black stays. Returns how
// many pixels it turned.
std::size_t blackToWhite(Bitmap& item);

// Draws the puppy, then the item, onto the preview, white left out, clipped.
void drawOver(Bitmap& preview, const Bitmap& puppy, int puppyX, int puppyY,
              const Bitmap& item, int itemX, int itemY);

// Composes a frame in full: the preview cleared with `back`, then drawOver.
void composePreview(Bitmap& preview, TColor back, const Bitmap& puppy, int puppyX, int puppyY,
                    const Bitmap& item, int itemX, int itemY);

} // namespace zarvel::core
