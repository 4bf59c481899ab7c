/*
 * Cuts composed frames out of their previews and lays them out on pages. packPages hashes the
 * cells, lets pageContents choose which share a page, and then for each page merges equal images
 * (planFor), searches for a small size (packSmallest) and copies the pixels (drawPage).
 * drawPlacedPages does only the drawing, at places the caller gives, and stackSheets puts finished
 * sheets below one another. Cells are known by their index in the cell list throughout, and the
 * hashes run parallel to that list.
 */
#include "sheet/Atlas.h"

#include "sheet/AlphaBleed.h"
#include "sheet/Packing.h"
#include "sheet/SheetJson.h"
#include "core/frame/Composition.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace zarvel::sheet {

namespace {

QRgb toQRgb(core::TColor c)
{
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}

// Both formats take 32 bits per pixel, which lets the code here treat rows as QRgb arrays and
// compare whole images byte by byte.
QImage::Format pageFormat(const SheetLayout& options)
{
    return options.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Rows of 32-bit pixels have no filler bytes, so the hash covers pixels alone. The sides are mixed
// in because equal bytes can have different shapes: an empty 2 x 8 image and an empty 4 x 4 one
// hold the same 64 bytes.
std::size_t hashOf(const QImage& image)
{
    const std::string_view bytes(reinterpret_cast<const char*>(image.constBits()), std::size_t(image.sizeInBytes()));
    return std::hash<std::string_view>()(bytes) ^ (std::size_t(image.width()) << 1) ^ (std::size_t(image.height()) << 17);
}

// Settles what an equal hash only suggests. The sizes are compared first, so memcmp never reads
// past the shorter image.
bool sameImage(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.sizeInBytes() == b.sizeInBytes()
        && std::memcmp(a.constBits(), b.constBits(), std::size_t(a.sizeInBytes())) == 0;
}

// Copies `image` into `page` at (x, y) and repeats its edge pixels `extrude` pixels outward.
void drawExtruded(QImage& page, const QImage& image, int x, int y, int extrude)
{
    // Nothing is clipped here: the caller must leave `extrude` pixels free on the page around the
    // image on all four sides.
    const int w = image.width();
    const int h = image.height();
    for (int row = 0; row < h; ++row) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        QRgb* to = reinterpret_cast<QRgb*>(page.scanLine(y + row)) + x;
        std::memcpy(to, from, std::size_t(w) * sizeof(QRgb));
        std::fill(to - extrude, to, from[0]);
        std::fill(to + w, to + w + extrude, from[w - 1]);
    }
    // The rows above and below are copied with their side strips included, so the corners get the
    // corner pixels. This needs the loop above to have filled those strips first.
    const std::size_t span = std::size_t(w + 2 * extrude) * sizeof(QRgb);
    for (int k = 1; k <= extrude; ++k) {
        std::memcpy(reinterpret_cast<QRgb*>(page.scanLine(y - k)) + x - extrude,
                    reinterpret_cast<const QRgb*>(page.constScanLine(y)) + x - extrude, span);
        std::memcpy(reinterpret_cast<QRgb*>(page.scanLine(y + h - 1 + k)) + x - extrude,
                    reinterpret_cast<const QRgb*>(page.constScanLine(y + h - 1)) + x - extrude, span);
    }
}

// The frame's name as its key would print with path names: "hat/f/walk_1".
std::string frameLabel(const SheetFrame& frame, const SheetLayout& options)
{
    return frame.prefix + std::string(1, core::variantLetter(options.variants[std::size_t(frame.variant)])) + "/"
        + frameName(frame.name);
}

// One page being filled: the distinct images of some cells and their rectangles.
struct PagePlan {
    std::vector<int> distinct;      // cell index of each distinct image
    std::vector<int> imageOf;       // for each cell, the index into `distinct`, or -1
    std::vector<PackedRect> rects;  // one per distinct image, padding and extrusion included
    QSize size;                     // the page's size once packed
};

// Builds the unpacked plan of one page: each cell in `onPage` either joins an equal image already
// listed or adds a new one with its rectangle. `imageOf` covers all cells, so it can be indexed by
// cell number, and stays -1 for those not on this page.
PagePlan planFor(const std::vector<AtlasCell>& cells, const std::vector<std::size_t>& hashes,
                 const std::vector<int>& onPage, const SheetLayout& options)
{
    PagePlan plan;
    plan.imageOf.assign(cells.size(), -1);
    std::unordered_multimap<std::size_t, int> seen;
    // Extrusion goes on both sides but padding only after the image: with extrude 2 and padding 1
    // the margin is 5, and a 32 x 48 image takes a 37 x 53 rectangle.
    const int margin = 2 * options.extrude + options.padding;
    for (int cell : onPage) {
        // Different images may share a hash, so every earlier image with this hash is compared by
        // its pixels.
        const auto range = seen.equal_range(hashes[std::size_t(cell)]);
        for (auto it = range.first; it != range.second; ++it) {
            if (sameImage(cells[std::size_t(plan.distinct[std::size_t(it->second)])].image,
                          cells[std::size_t(cell)].image)) {
                plan.imageOf[std::size_t(cell)] = it->second;
                break;
            }
        }
        if (plan.imageOf[std::size_t(cell)] >= 0)
            continue;
        const int index = int(plan.distinct.size());
        plan.distinct.push_back(cell);
        plan.imageOf[std::size_t(cell)] = index;
        seen.emplace(hashes[std::size_t(cell)], index);
        const QImage& image = cells[std::size_t(cell)].image;
        plan.rects.push_back({image.width() + margin, image.height() + margin});
    }
    return plan;
}

// The size of the area the placed rectangles cover, less the padding after the last.
QSize usedSize(const std::vector<PackedRect>& rects, int padding)
{
    // Rectangles that were not placed are passed over; with none placed the result is 0 x 0.
    int w = 0;
    int h = 0;
    for (const PackedRect& rect : rects) {
        if (!rect.packed)
            continue;
        // Each rectangle ends with its own padding, so one at x 37 that is 37 wide with padding 1
        // needs the page to reach only 73.
        w = std::max(w, rect.x + rect.width - padding);
        h = std::max(h, rect.y + rect.height - padding);
    }
    return {w, h};
}

constexpr PackHeuristic kHeuristics[] = {PackHeuristic::BottomLeft, PackHeuristic::BestFit,
                                         PackHeuristic::FreeRectangles};

// Whether the rectangles fit into `width` x `height` pixels (padding after the last
// included) by one of the packer's heuristics; places them by the first that fits (the
// skyline's are the fastest, the free rectangles' the tightest).
bool packInto(std::vector<PackedRect>& rects, int width, int height)
{
    for (const PackHeuristic heuristic : kHeuristics) {
        if (packRectangles(rects, width, height, heuristic))
            return true;
    }
    return false;
}

// Whether the plan's rectangles fit on one page at all.
bool fitsOnePage(PagePlan& plan, const SheetLayout& options)
{
    // For example, with a side of 64 and padding 2, two images 31 wide take 33 + 33 = 66, which
    // just fits the limit of 66, while their pixels and the gap between them take 64.
    const int limit = pageSideLimit(options) + options.padding; // no padding is needed after the last
    return packInto(plan.rects, limit, limit);
}

// Packs the plan's rectangles onto one page of the least area found, and sets its size:
// with --power-of-two the smallest sides that are powers of two; else among a few widths,
// from that of a square of their area up to the largest, and each heuristic of the packer.
// False when they do not fit at all.
bool packSmallest(PagePlan& plan, const SheetLayout& options)
{
    std::vector<PackedRect>& rects = plan.rects;
    const int padding = options.padding;
    const int side = pageSideLimit(options);
    if (options.powerOfTwo) {
        std::vector<QSize> shapes;
        for (int w = 1; w <= side; w *= 2)
            for (int h = 1; h <= side; h *= 2)
                shapes.emplace_back(w, h);
        // Smaller areas come first and, among equal areas, the squarer shape: 64 x 64 goes before
        // 32 x 128. The sort is stable, so 32 x 128 also stays ahead of 128 x 32, as the loops
        // made them.
        std::stable_sort(shapes.begin(), shapes.end(), [](const QSize& a, const QSize& b) {
            const long long areaA = 1LL * a.width() * a.height();
            const long long areaB = 1LL * b.width() * b.height();
            return areaA != areaB ? areaA < areaB : std::abs(a.width() - a.height()) < std::abs(b.width() - b.height());
        });
        // The shapes come in order of area, so the first one that fits has the least area the
        // heuristics can fill.
        for (const QSize& shape : shapes) {
            if (packInto(rects, shape.width() + padding, shape.height() + padding)) {
                plan.size = shape;
                return true;
            }
        }
        return false;
    }
    const int limit = side + padding;
    // This packing answers whether the plan fits at all, and its places remain the result if no
    // narrower width does better.
    if (!packInto(rects, limit, limit))
        return false;
    double area = 0;
    for (const PackedRect& rect : rects)
        area += double(rect.width) * rect.height;
    QSize best = usedSize(rects, padding);
    for (const double factor : {1.0, 1.05, 1.1, 1.2, 1.35, 1.6, 2.0}) {
        // Padding and extrusion count in the area. An area of 10000 gives widths from 100 up to
        // 200, each tried with the full height allowed.
        const int width = std::min(limit, int(std::ceil(std::sqrt(area) * factor)));
        // The factors rise, so every later width would reach the limit too, and that width has
        // been packed already.
        if (width >= limit)
            break;
        for (const PackHeuristic heuristic : {PackHeuristic::BottomLeft, PackHeuristic::BestFit}) {
            // Each try works on a copy, so one that fails or comes out larger leaves the best
            // places untouched.
            std::vector<PackedRect> tried = rects;
            if (!packRectangles(tried, width, limit, heuristic))
                continue;
            const QSize size = usedSize(tried, padding);
            // `best` and `rects` change together, because the page size must belong to the places
            // kept. An equal area keeps the earlier packing.
            if (double(size.width()) * size.height() < double(best.width()) * best.height()) {
                best = size;
                rects = std::move(tried);
            }
        }
    }
    plan.size = best;
    return true;
}

// `onPage` must be the list the plan was made from, since a cell outside it has no image index.
// The plan must already be packed and sized.
RenderedSheet drawPage(const std::vector<AtlasCell>& cells, const std::vector<int>& onPage, const PagePlan& plan,
                       const SheetLayout& options)
{
    RenderedSheet page;
    page.image = QImage(plan.size, pageFormat(options));
    if (page.image.isNull())
        throw std::bad_alloc();
    // A new QImage holds undefined pixels, so the gaps between the images have to be filled before
    // anything is drawn.
    page.image.fill(options.transparent ? QRgb(0) : toQRgb(options.background));
    std::vector<bool> drawn(plan.distinct.size(), false);
    for (int cell : onPage) {
        const int image = plan.imageOf[std::size_t(cell)];
        const PackedRect& rect = plan.rects[std::size_t(image)];
        SheetFrame frame = cells[std::size_t(cell)].frame;
        // The rectangle starts with the extruded border; the frame has to point at the image
        // inside it.
        frame.x = rect.x + options.extrude;
        frame.y = rect.y + options.extrude;
        frame.order = cell;
        // Cells with equal images share one rectangle: the pixels are drawn for the first of them
        // only, but each cell still gets its own frame entry.
        if (!drawn[std::size_t(image)]) {
            drawExtruded(page.image, cells[std::size_t(plan.distinct[std::size_t(image)])].image, frame.x, frame.y,
                         options.extrude);
            drawn[std::size_t(image)] = true;
        }
        page.frames.push_back(frame);
    }
    // Bleeding waits until every image is drawn, as it colours the empty pixels from whatever lies
    // beside them.
    if (options.transparent && options.alphaBleed)
        bleedAlpha(page.image);
    return page;
}

// Which cells go on which page. Every animation whose frames fit on one page is kept
// whole on one; the others are spread frame by frame. The animations go largest first onto
// the first page they still fit on (a new one when none), so no more pages are opened than
// the packer needs.
std::vector<std::vector<int>> pageContents(const std::vector<AtlasCell>& cells, const std::vector<std::size_t>& hashes,
                                           const SheetLayout& options)
{
    std::vector<int> all(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        all[i] = int(i);
    // When everything fits on one page there is nothing to divide, and the grouping below is
    // skipped.
    PagePlan whole = planFor(cells, hashes, all, options);
    if (fitsOnePage(whole, options))
        return {all};

    std::vector<std::vector<int>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A new key stores groups.size(), the index of the group added next; a known key keeps its
        // entry. The groups thus come in the order of their first cells.
        const auto found = groupOf.emplace(animationKey(cells[i].frame, options), groups.size());
        if (found.second)
            groups.emplace_back();
        groups[found.first->second].push_back(int(i));
    }
    // Only a key for sorting: it counts equal images each time and leaves out the margins.
    const auto areaOf = [&](const std::vector<int>& group) {
        long long area = 0;
        for (int cell : group)
            area += 1LL * cells[std::size_t(cell)].image.width() * cells[std::size_t(cell)].image.height();
        return area;
    };
    std::vector<std::vector<int>> units; // whole animations, largest first, then single frames
    std::vector<int> singles;
    for (std::vector<int>& group : groups) {
        // Each animation is first tried on an empty page. One that does not fit even there can
        // never stay whole, so its frames are placed one by one.
        PagePlan alone = planFor(cells, hashes, group, options);
        if (fitsOnePage(alone, options))
            units.push_back(std::move(group));
        else
            singles.insert(singles.end(), group.begin(), group.end());
    }
    // The sort is stable, so animations of equal area keep the order in which they first appear.
    std::stable_sort(units.begin(), units.end(),
                     [&](const std::vector<int>& a, const std::vector<int>& b) { return areaOf(a) > areaOf(b); });
    std::stable_sort(singles.begin(), singles.end(), [&](int a, int b) {
        return cells[std::size_t(a)].image.height() > cells[std::size_t(b)].image.height();
    });
    // Single frames come after the whole animations, so they can fill the room those left on the
    // open pages.
    for (int cell : singles)
        units.push_back({cell});

    std::vector<std::vector<int>> pages;
    for (const std::vector<int>& unit : units) {
        bool placed = false;
        for (std::vector<int>& page : pages) {
            std::vector<int> tried = page;
            tried.insert(tried.end(), unit.begin(), unit.end());
            // The page is planned again with the unit's cells added, so an image already on it
            // takes no more room. A unit that shares all its images with a page adds no rectangle
            // to it.
            PagePlan plan = planFor(cells, hashes, tried, options);
            if (fitsOnePage(plan, options)) {
                page = std::move(tried);
                placed = true;
                break;
            }
        }
        // No test is needed for a new page: animations kept whole passed it above, and packPages
        // has already refused any single frame larger than a page.
        if (!placed)
            pages.push_back(unit);
    }
    return pages;
}

} // namespace

int pageSideLimit(const SheetLayout& options)
{
    if (!options.powerOfTwo)
        return options.maxSize;
    // Doubles while the result still fits: a maxSize of 3000 gives 2048, and one of 1024 stays
    // 1024.
    int side = 1;
    while (side * 2 <= options.maxSize)
        side *= 2;
    return side;
}


// Reads the preview into memory, finds the bounds to keep, then writes that part enlarged. The
// frame is passed on as a copy in which only the place and size of the cut are set here; its x and
// y on the page are set when the page is drawn.
AtlasCell cutCell(const core::Bitmap& preview, const SheetFrame& frame, const SheetLayout& options)
{
    constexpr int w = core::kPreviewWidth;
    constexpr int h = core::kPreviewHeight;
    std::vector<core::TColor> pixels(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        preview.readRow(y, pixels.data() + std::size_t(y) * w);
    // The bounds of what is not empty (white turns alpha 0), in the preview's pixels.
    int left = 0;
    int top = 0;
    int right = w - 1;
    int bottom = h - 1;
    if (options.trim) {
        // The bounds start inside out, so that the first row with content sets them all; a `top`
        // of -1 means no such row has been met.
        left = w;
        right = -1;
        top = -1;
        for (int y = 0; y < h; ++y) {
            const core::TColor* row = pixels.data() + std::size_t(y) * w;
            int first = 0;
            while (first < w && row[first] == core::clWhite)
                ++first;
            if (first == w)
                continue;
            int last = w - 1;
            // This scan needs no check of the bounds: the row is known to hold a pixel that is not
            // white, and it stops there at the latest.
            while (row[last] == core::clWhite)
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
            if (top < 0)
                top = y;
            bottom = y;
        }
        if (top < 0) // nothing at all: one empty pixel
            left = right = top = bottom = 0;
    }
    const int scale = options.scale;
    // The bounds include both ends, hence the + 1: left 10 and right 19 at scale 2 give an image
    // 20 pixels wide.
    QImage image((right - left + 1) * scale, (bottom - top + 1) * scale, pageFormat(options));
    if (image.isNull())
        throw std::bad_alloc();
    core::TColor last = pixels[0] ^ 1u;
    QRgb pixel = 0;
    for (int y = top; y <= bottom; ++y) {
        const core::TColor* row = pixels.data() + std::size_t(y) * w;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine((y - top) * scale));
        for (int x = left; x <= right; ++x) {
            if (row[x] != last) { // runs of one colour are long
                last = row[x];
                pixel = sheetPixel(last, options.transparent);
            }
            if (scale == 1)
                line[x - left] = pixel;
            else
                std::fill_n(line + (x - left) * scale, scale, pixel);
        }
        // Only the first line of each enlarged row is built pixel by pixel; the other scale - 1
        // lines are copies of it.
        for (int k = 1; k < scale; ++k)
            std::memcpy(image.scanLine((y - top) * scale + k), line, std::size_t(image.width()) * sizeof(QRgb));
    }
    AtlasCell cell{frame, image};
    // The offset counts in enlarged pixels like the image itself: a cut starting at preview column
    // 10 with scale 2 has sourceX 20.
    cell.frame.sourceX = left * scale;
    cell.frame.sourceY = top * scale;
    cell.frame.width = image.width();
    cell.frame.height = image.height();
    return cell;
}

std::vector<RenderedSheet> packPages(std::vector<AtlasCell> cells, const SheetLayout& options)
{
    const int side = pageSideLimit(options);
    std::vector<std::size_t> hashes;
    for (const AtlasCell& cell : cells) {
        // Padding is left out of this check, because an image alone on a page needs none.
        const int w = cell.image.width() + 2 * options.extrude;
        const int h = cell.image.height() + 2 * options.extrude;
        // This has to come before pageContents, which opens a page for a single frame without
        // testing its size.
        if (w > side || h > side)
            throw LayoutFailure("the frame " + frameLabel(cell.frame, options) + " is " + std::to_string(w) + " x "
                                + std::to_string(h) + " pixels" + (options.extrude > 0 ? " with its extrusion" : "")
                                + ", more than a page of --max-size " + std::to_string(options.maxSize)
                                + (side < options.maxSize ? " (" + std::to_string(side) + " with --power-of-two)"
                                                          : std::string())
                                + " holds");
        hashes.push_back(hashOf(cell.image));
    }
    std::vector<RenderedSheet> pages;
    for (std::vector<int>& onPage : pageContents(cells, hashes, options)) {
        // pageContents adds cells by unit, largest first; sorting the indices puts the page's
        // frames back in the order of the cells.
        std::sort(onPage.begin(), onPage.end());
        PagePlan plan = planFor(cells, hashes, onPage, options);
        if (!packSmallest(plan, options))
            throw std::logic_error("a page planned to fit does not");
        pages.push_back(drawPage(cells, onPage, plan, options));
    }
    return pages;
}

// `places` runs parallel to `cells`, and each `page` in it must be an index into `sizes`. Neither
// this nor whether a cell stays inside its page is checked here.
std::vector<RenderedSheet> drawPlacedPages(const std::vector<AtlasCell>& cells, const std::vector<CellPlace>& places,
                                           const std::vector<QSize>& sizes, const SheetLayout& options)
{
    std::vector<RenderedSheet> pages(sizes.size());
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        // A QImage without pixels is null and would pass for a failed allocation, so a page of
        // size 0 x 0 becomes 1 x 1.
        pages[p].image = QImage(sizes[p].expandedTo(QSize(1, 1)), pageFormat(options));
        if (pages[p].image.isNull())
            throw std::bad_alloc();
        pages[p].image.fill(options.transparent ? QRgb(0) : toQRgb(options.background));
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        RenderedSheet& page = pages[std::size_t(places[i].page)];
        SheetFrame frame = cells[i].frame;
        frame.x = places[i].x + options.extrude;
        frame.y = places[i].y + options.extrude;
        frame.order = int(i);
        drawExtruded(page.image, cells[i].image, frame.x, frame.y, options.extrude); // shared cells: the same pixels
        page.frames.push_back(frame);
    }
    if (options.transparent && options.alphaBleed)
        for (RenderedSheet& page : pages)
            bleedAlpha(page.image);
    return pages;
}

// `items` must not be empty. The stack is as wide as the widest item and as high as all of them
// together; narrower items leave background to their right.
std::vector<RenderedSheet> stackSheets(const std::vector<RenderedSheet>& items, const SheetLayout& options)
{
    if (items.size() == 1)
        return items;
    RenderedSheet stacked;
    int width = 0;
    int height = 0;
    for (const RenderedSheet& item : items) {
        width = std::max(width, item.image.width());
        height += item.image.height();
    }
    stacked.image = QImage(width, height, pageFormat(options));
    if (stacked.image.isNull())
        throw std::bad_alloc();
    stacked.image.fill(options.transparent ? QRgb(0) : toQRgb(options.background));
    int top = 0;
    for (const RenderedSheet& item : items) {
        // The row copy below takes 4 bytes per pixel, so each item is first brought to the 32-bit
        // format of the stack.
        const QImage image = item.image.convertToFormat(pageFormat(options));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(stacked.image.scanLine(top + y), image.constScanLine(y), std::size_t(image.width()) * 4);
        for (SheetFrame frame : item.frames) {
            // Items all start at the left edge, so only y moves; the frame is a copy and the item
            // keeps its own.
            frame.y += top;
            stacked.frames.push_back(frame);
        }
        stacked.failures += item.failures;
        top += image.height();
    }
    return {stacked};
}

// The number goes before the extension: for "out/sheet.png" and page 2 the name is 9 characters
// long with its dot at 5, so the cut falls at 13 - 9 + 5 = 9 and gives "out/sheet-2.png". Without
// a dot, or with one only at the start of the name, the number goes at the end.
std::string pagePath(const std::string& path, int page, int pages)
{
    if (pages <= 1 || page == 0)
        return path;
    // The dot is looked for in the name alone, so that one in a folder's name is not taken for the
    // extension.
    const std::string name = core::namePart(path);
    const std::size_t dot = name.rfind('.');
    const std::size_t stem = path.size() - name.size() + (dot == std::string::npos || dot == 0 ? name.size() : dot);
    return path.substr(0, stem) + "-" + std::to_string(page) + path.substr(stem);
}

} // namespace zarvel::sheet
