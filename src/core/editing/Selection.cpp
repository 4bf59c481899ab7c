/*
 * Carries a rectangle of pixels from choice to landing: select marks it, the first moveBy or a
 * paste makes pixels float, and commit writes them into the item. m_rect is the present place,
 * m_floating holds the lifted or pasted pixels, and m_source is set for lifted ones alone.
 * Whatever ends the floating clears m_floating and m_source together, since a leftover source
 * would make a later commit whiten the wrong place.
 */
#include "core/editing/Selection.h"

#include "core/bmp/Color.h"
#include "core/editing/PixelTools.h"

#include <utility>
#include <vector>

namespace zarvel::core {

Bitmap copyPixels(const Bitmap& item, const PixelRect& rect)
{
    const PixelRect r = clippedTo(rect, item);
    if (r.isEmpty())
        return Bitmap();
    PixelFormat format = item.format();
    Bitmap copy(r.width(), r.height(), format);
    std::vector<TColor> row(std::size_t(r.width()));
    for (int y = r.top; y < r.bottom; ++y) {
        item.readSpan(y, r.left, r.width(), row.data());
        for (int x = 0; x < r.width(); ++x)
            copy.setPixel(x, y - r.top, row[std::size_t(x)]);
    }
    return copy;
}

void Selection::select(const PixelRect& rect, const Bitmap& item)
{
    m_rect = clippedTo(rect, item);
    m_floating.reset();
    m_source.reset();
}

void Selection::reset()
{
    m_rect = {};
    m_floating.reset();
    m_source.reset();
}

void Selection::moveBy(int dx, int dy, const Bitmap& item)
{
    if (!isActive())
        return;
    // The first move lifts the pixels; later ones shift m_rect alone, so m_source keeps the
    // original place for commit and cancel.
    if (!m_floating) {
        m_floating = copyPixels(item, m_rect);
        m_source = m_rect;
    }
    m_rect = {m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
}

void Selection::paste(Bitmap pixels, int x, int y)
{
    m_rect = {x, y, x + pixels.width(), y + pixels.height()};
    m_floating = std::move(pixels);
    m_source.reset();
    if (m_floating->isEmpty())
        reset();
}

Bitmap Selection::pixels(const Bitmap& item) const
{
    return m_floating ? *m_floating : copyPixels(item, m_rect);
}

PixelRect Selection::commitBounds(const Bitmap& item) const
{
    if (!m_floating)
        return {};
    return united(m_source ? clippedTo(*m_source, item) : PixelRect{}, clippedTo(m_rect, item));
}

void Selection::commit(Bitmap& item)
{
    if (!m_floating)
        return;
    // The old place is whitened before the drawing because the two may overlap: a block 4 wide
    // moved right by 1 shares 3 columns with its source.
    if (m_source)
        item.fillRect(m_source->left, m_source->top, m_source->right, m_source->bottom, clWhite);
    item.drawTransparent(*m_floating, m_rect.left, m_rect.top);
    m_floating.reset();
    m_source.reset();
    // Floating pixels may hang over the edge; a block that landed wholly outside leaves nothing
    // chosen.
    m_rect = clippedTo(m_rect, item);
}

void Selection::cancel()
{
    if (!m_floating)
        return;
    if (m_source)
        m_rect = *m_source;
    else
        m_rect = {};
    m_floating.reset();
    m_source.reset();
}

PixelRect Selection::clearBounds(const Bitmap& item) const
{
    // For a paste nothing of the item is cleared; clear() then just drops the floating pixels.
    if (m_floating)
        return m_source ? clippedTo(*m_source, item) : PixelRect{};
    return clippedTo(m_rect, item);
}

void Selection::clear(Bitmap& item)
{
    const PixelRect r = clearBounds(item);
    item.fillRect(r.left, r.top, r.right, r.bottom, clWhite);
    if (m_floating) {
        m_floating.reset();
        m_source.reset();
        m_rect = clippedTo(m_rect, item);
    }
}

void Selection::mirrorFloating(bool horizontally)
{
    if (!m_floating)
        return;
    const PixelRect all{0, 0, m_floating->width(), m_floating->height()};
    if (horizontally)
        mirrorHorizontally(*m_floating, all);
    else
        mirrorVertically(*m_floating, all);
}

} // namespace zarvel::core
