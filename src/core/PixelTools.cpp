#include "core/PixelTools.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zarvel::core {

PixelRect spanning(PixelPoint a, PixelPoint b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

PixelRect clippedTo(const PixelRect& rect, const Bitmap& item)
{
    PixelRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, item.width()),
                std::min(rect.bottom, item.height())};
    return r.isEmpty() ? PixelRect{} : r;
}

PixelRect united(const PixelRect& a, const PixelRect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

namespace {

// The scanline fill over a storage: `matches(x, y)` tells a pixel of the area, `fill(y, l, r)`
// paints pixels l..r-1 of row y, after which none of them matches any more. Each pixel is
// looked at by its own row's scan and by the scans of the rows above and below it.
template <class Matches, class Fill>
PixelRect scanlineFill(int width, int height, int x, int y, Matches matches, Fill fill)
{
    PixelRect changed;
    std::vector<PixelPoint> seeds{{x, y}};
    while (!seeds.empty()) {
        const PixelPoint seed = seeds.back();
        seeds.pop_back();
        if (!matches(seed.x, seed.y))
            continue;
        int left = seed.x;
        while (left > 0 && matches(left - 1, seed.y))
            --left;
        int right = seed.x + 1;
        while (right < width && matches(right, seed.y))
            ++right;
        fill(seed.y, left, right);
        changed = united(changed, {left, seed.y, right, seed.y + 1});
        for (const int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            bool inRun = false;
            for (int nx = left; nx < right; ++nx) {
                const bool m = matches(nx, ny);
                if (m && !inRun)
                    seeds.push_back({nx, ny});
                inRun = m;
            }
        }
    }
    return changed;
}

} // namespace

PixelRect floodFill(Bitmap& item, int x, int y, TColor color)
{
    const TColor target = item.pixel(x, y);
    if (target == clInvalid || item.storedColor(color) == target)
        return {};
    if (item.format().bitsPerPixel == 8) {
        // Every index that shows the area's colour (a table may hold it more than once; an
        // index past the table shows black); the fill stores one that shows another colour,
        // so a filled pixel never matches.
        bool inArea[256];
        const std::vector<TColor> table = item.colorTable();
        for (std::size_t i = 0; i < 256; ++i)
            inArea[i] = (i < table.size() ? table[i] : clBlack) == target;
        std::uint8_t* bits = item.bits();
        const std::size_t stride = item.stride();
        // The index the pen path stores for `color`, found by storing it once.
        std::uint8_t& seed = bits[std::size_t(y) * stride + std::size_t(x)];
        const std::uint8_t before = seed;
        item.setPixel(x, y, color);
        const std::uint8_t value = seed;
        seed = before;
        return scanlineFill(
            item.width(), item.height(), x, y,
            [&](int px, int py) { return inArea[bits[std::size_t(py) * stride + std::size_t(px)]]; },
            [&](int py, int l, int r) { std::fill(bits + std::size_t(py) * stride + l, bits + std::size_t(py) * stride + r, value); });
    }
    return scanlineFill(
        item.width(), item.height(), x, y, [&](int px, int py) { return item.pixel(px, py) == target; },
        [&](int py, int l, int r) { item.fillRect(l, py, r, py + 1, color); });
}

std::vector<PixelPoint> linePoints(PixelPoint a, PixelPoint b)
{
    // The classic integer line: one pixel per step along the longer axis; the other axis
    // steps when the decision value is above zero (a tie stays), in 64 bits.
    long long dx = static_cast<long long>(b.x) - a.x;
    long long dy = static_cast<long long>(b.y) - a.y;
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    dx = std::llabs(dx);
    dy = std::llabs(dy);
    const bool alongX = dx >= dy;
    const long long major = alongX ? dx : dy;
    const long long minor = alongX ? dy : dx;
    std::vector<PixelPoint> points;
    points.reserve(std::size_t(major) + 1);
    PixelPoint p = a;
    long long decision = 2 * minor - major;
    for (long long i = 0; i <= major; ++i) {
        points.push_back(p);
        if (decision > 0) {
            (alongX ? p.y : p.x) += alongX ? sy : sx;
            decision -= 2 * major;
        }
        decision += 2 * minor;
        (alongX ? p.x : p.y) += alongX ? sx : sy;
    }
    return points;
}

Shape lineShape(PixelPoint a, PixelPoint b, int penWidth)
{
    const std::vector<PixelPoint> points = linePoints(a, b);
    Shape shape;
    shape.reserve(points.size());
    for (const PixelPoint& p : points)
        shape.push_back(penRect(p.x, p.y, penWidth));
    return shape;
}

PixelPoint snapToAngle(PixelPoint a, PixelPoint b)
{
    const long long dx = static_cast<long long>(b.x) - a.x;
    const long long dy = static_cast<long long>(b.y) - a.y;
    const long long ax = std::llabs(dx);
    const long long ay = std::llabs(dy);
    // tan(22.5 degrees) is about 0.414: closer to an axis than to a diagonal below it.
    if (ay * 1000 < ax * 414)
        return {b.x, a.y};
    if (ax * 1000 < ay * 414)
        return {a.x, b.y};
    const long long d = std::max(ax, ay);
    return {static_cast<int>(a.x + (dx < 0 ? -d : d)), static_cast<int>(a.y + (dy < 0 ? -d : d))};
}

Shape rectangleShape(PixelPoint a, PixelPoint b, int penWidth, bool filled)
{
    const PixelRect r = spanning(a, b);
    if (filled)
        return {r};
    // The footprints of the pen along each edge make one rectangle per edge.
    const PixelRect first = penRect(r.left, r.top, penWidth);
    const PixelRect last = penRect(r.right - 1, r.bottom - 1, penWidth);
    return {
        {first.left, first.top, last.right, first.bottom},  // top
        {first.left, last.top, last.right, last.bottom},    // bottom
        {first.left, first.top, first.right, last.bottom},  // left
        {last.left, first.top, last.right, last.bottom},    // right
    };
}

PixelRect shapeBounds(const Shape& shape, const Bitmap& item)
{
    PixelRect bounds;
    for (const PixelRect& r : shape)
        bounds = united(bounds, clippedTo(r, item));
    return bounds;
}

void paintShape(Bitmap& item, const Shape& shape, TColor color)
{
    for (const PixelRect& r : shape)
        item.fillRect(r.left, r.top, r.right, r.bottom, color);
}

void mirrorHorizontally(Bitmap& item, const PixelRect& rect)
{
    const PixelRect r = clippedTo(rect, item);
    std::vector<TColor> row(std::size_t(std::max(r.width(), 0)));
    for (int y = r.top; y < r.bottom; ++y) {
        item.readSpan(y, r.left, r.width(), row.data());
        for (int i = 0; i < r.width(); ++i) {
            const TColor c = row[std::size_t(r.width() - 1 - i)];
            if (c != row[std::size_t(i)])
                item.setPixel(r.left + i, y, c);
        }
    }
}

void mirrorVertically(Bitmap& item, const PixelRect& rect)
{
    const PixelRect r = clippedTo(rect, item);
    std::vector<TColor> upper(std::size_t(std::max(r.width(), 0)));
    std::vector<TColor> lower(upper.size());
    for (int top = r.top, bottom = r.bottom - 1; top < bottom; ++top, --bottom) {
        item.readSpan(top, r.left, r.width(), upper.data());
        item.readSpan(bottom, r.left, r.width(), lower.data());
        for (int i = 0; i < r.width(); ++i) {
            if (upper[std::size_t(i)] == lower[std::size_t(i)])
                continue;
            item.setPixel(r.left + i, top, lower[std::size_t(i)]);
            item.setPixel(r.left + i, bottom, upper[std::size_t(i)]);
        }
    }
}

} // namespace zarvel::core
