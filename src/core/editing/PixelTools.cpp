#include "core/editing/PixelTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The scanline fill over a storage, through a policy that tells the pixels of the area:
// matches(x, y); runEnd(y, x, limit), the first pixel from x on before `limit` that does not
// match (or `limit`); nextMatch(y, x, limit), the first that does; and fill(y, l, r), which
// paints pixels l..r-1 of row y so that none of them matches any more. A span looks at the
// rows above and below it, but at the row it was found from only beyond that row's span
// (filled already), so each pixel is looked at about twice.
template <class Area>
PixelRect scanlineFill(int width, int height, int x, int y, Area& area)
{
    struct Seed {
        int x, y;
        int parentY, parentLeft, parentRight; // the span it was found from
    };
    PixelRect changed{x, y, x + 1, y + 1};
    std::vector<Seed> seeds{{x, y, y, x, x}};
    const auto scan = [&](int ny, int from, int to, int parentY, int left, int right) {
        for (int nx = area.nextMatch(ny, from, to); nx < to; nx = area.nextMatch(ny, nx, to)) {
            seeds.push_back({nx, ny, parentY, left, right});
            nx = area.runEnd(ny, nx + 1, to);
        }
    };
    while (!seeds.empty()) {
        const Seed seed = seeds.back();
        seeds.pop_back();
        if (!area.matches(seed.x, seed.y))
            continue;
        int left = seed.x;
        while (left > 0 && area.matches(left - 1, seed.y))
            --left;
        const int right = area.runEnd(seed.y, seed.x + 1, width);
        area.fill(seed.y, left, right);
        changed = united(changed, {left, seed.y, right, seed.y + 1});
        for (const int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            if (ny == seed.parentY && seed.parentY != seed.y) {
                scan(ny, left, std::min(right, seed.parentLeft), seed.y, left, right);
                scan(ny, std::max(left, seed.parentRight), right, seed.y, left, right);
            } else {
                scan(ny, left, right, seed.y, left, right);
            }
        }
    }
    return changed;
}

// An area told pixel by pixel.
template <class Matches, class Fill>
struct PixelArea {
    Matches matches;
    Fill fill;
    int runEnd(int y, int x, int limit) const
    {
        while (x < limit && matches(x, y))
            ++x;
        return x;
    }
    int nextMatch(int y, int x, int limit) const
    {
        while (x < limit && !matches(x, y))
            ++x;
        return x;
    }
};
template <class Matches, class Fill>
PixelArea<Matches, Fill> pixelArea(Matches matches, Fill fill)
{
    return {matches, fill};
}

// An 8-bit area of one index: runs found eight bytes at a time.
struct IndexArea {
    std::uint8_t* bits;
    std::size_t stride;
    std::uint8_t index;
    std::uint8_t value; // what the fill stores

    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint8_t* row(int y) const { return bits + std::size_t(y) * stride; }
    bool matches(int x, int y) const { return row(y)[x] == index; }
    void fill(int y, int l, int r) const { std::memset(bits + std::size_t(y) * stride + l, value, std::size_t(r - l)); }
    // The first byte from x on, before limit, that is (want) or is not (!want) the index.
    int find(int y, int x, int limit, bool want) const
    {
        const std::uint8_t* p = row(y);
        const std::uint64_t pattern = kOnes * index;
        while (x + 8 <= limit) {
            std::uint64_t word;
            std::memcpy(&word, p + x, 8);
            word ^= pattern; // zero bytes are the index
            const std::uint64_t hits = want ? (word - kOnes) & ~word & (kOnes << 7) : word;
            if (hits != 0)
                break;
            x += 8;
        }
        while (x < limit && (p[x] == index) != want)
            ++x;
        return x;
    }
    int runEnd(int y, int x, int limit) const { return find(y, x, limit, false); }
    int nextMatch(int y, int x, int limit) const { return find(y, x, limit, true); }
};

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
        if (std::count(inArea, inArea + 256, true) == 1) {
            IndexArea area{bits, stride, before, value};
            return scanlineFill(item.width(), item.height(), x, y, area);
        }
        auto area = pixelArea([&](int px, int py) { return inArea[bits[std::size_t(py) * stride + std::size_t(px)]]; },
                              [&](int py, int l, int r) { std::memset(bits + std::size_t(py) * stride + l, value, std::size_t(r - l)); });
        return scanlineFill(item.width(), item.height(), x, y, area);
    }
    if (item.isPlain32()) {
        // Stored values read as 0x??RRGGBB; alpha plays no part in the colour.
        const std::uint8_t* bits = item.bits();
        const std::size_t stride = item.stride();
        const std::uint32_t value = (std::uint32_t(redOf(target)) << 16) | (std::uint32_t(greenOf(target)) << 8) | blueOf(target);
        auto area = pixelArea(
            [&](int px, int py) {
                std::uint32_t raw;
                std::memcpy(&raw, bits + std::size_t(py) * stride + 4 * std::size_t(px), 4);
                return (raw & 0xFFFFFFu) == value;
            },
            [&](int py, int l, int r) { item.fillRect(l, py, r, py + 1, color); });
        return scanlineFill(item.width(), item.height(), x, y, area);
    }
    auto area = pixelArea([&](int px, int py) { return item.pixel(px, py) == target; },
                          [&](int py, int l, int r) { item.fillRect(l, py, r, py + 1, color); });
    return scanlineFill(item.width(), item.height(), x, y, area);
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
