#pragma once

#include "core/bmp/Bitmap.h"
#include "core/editing/PenTool.h"

#include <optional>

namespace zarvel::core {

// The selection tool's state over an item: a chosen rectangle, and pixels floating above the
// item until they are committed into it. Floating pixels come from the chosen rectangle
// (lifted by a move: their place shows white until the commit clears it) or from a paste.
// Nothing here changes the item before commit() or clear(), so a cancel has nothing to
// restore, and each of those two is one change for the undo history: the caller records
// changedBy...() first. White floating pixels are transparent, as everywhere an image is
// drawn onto another.
class Selection {
public:
    bool isActive() const { return !m_rect.isEmpty(); }
    bool isFloating() const { return m_floating.has_value(); }
    // Where the chosen or floating pixels are now, in item pixels (may reach outside it).
    const PixelRect& rect() const { return m_rect; }
    // The floating pixels, their top-left at rect()'s; null when none float.
    const Bitmap* floating() const { return m_floating ? &*m_floating : nullptr; }
    // The chosen rectangle the floating pixels were lifted from: shown white meanwhile.
    const std::optional<PixelRect>& liftedFrom() const { return m_source; }

    // Chooses a rectangle (clipped to the item); floating pixels are dropped.
    void select(const PixelRect& rect, const Bitmap& item);
    // Forgets everything: nothing chosen, nothing floating.
    void reset();
    // Moves the chosen pixels by (dx, dy), lifting them from the item first.
    void moveBy(int dx, int dy, const Bitmap& item);
    // Lets `pixels` float with their top-left pixel at (x, y); what floated before is dropped.
    void paste(Bitmap pixels, int x, int y);
    // The pixels of the item inside the chosen rectangle, or the floating ones; in the
    // item's storage.
    Bitmap pixels(const Bitmap& item) const;

    // The item pixels commit() writes; empty when nothing floats.
    PixelRect commitBounds(const Bitmap& item) const;
    // Clears the lifted-from rectangle to white and draws the floating pixels at their place;
    // the rectangle stays chosen where they landed. Nothing without floating pixels.
    void commit(Bitmap& item);
    // Drops floating pixels: a move goes back to where it was lifted from, a paste leaves
    // nothing chosen.
    void cancel();

    // The item pixels clear() writes.
    PixelRect clearBounds(const Bitmap& item) const;
    // Clears the chosen rectangle to white; floating pixels are dropped, and what they were
    // lifted from is cleared. The rectangle stays chosen.
    void clear(Bitmap& item);

    // Mirrors the floating pixels in place (no change of the item).
    void mirrorFloating(bool horizontally);

private:
    PixelRect m_rect;
    std::optional<Bitmap> m_floating;
    std::optional<PixelRect> m_source;
};

// The pixels of `rect` (clipped to the item) in the item's storage.
Bitmap copyPixels(const Bitmap& item, const PixelRect& rect);

} // namespace zarvel::core
