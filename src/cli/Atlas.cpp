/*
 * Turns rendered frames into texture pages, or stacks whole item sheets into one image.
 * renderItems renders the item folders and, when given a cell list, has cutCell copy each preview
 * it receives into an image of its own. packPages groups those cells by animation and repeats
 * planning, packing and drawing until no group is left, storing an image that several cells share
 * once per page. Cells are known by their index throughout, so the cell list, the hashes and
 * PagePlan::imageOf must stay in the same order.
 */
#include "cli/Atlas.h"

#include "cli/Packing.h"
#include "cli/SheetJson.h"
#include "core/Composition.h"
#include "core/PTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace zarvel::cli {

namespace {

QRgb toQRgb(core::TColor c)
{
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}

// Both formats take 32 bits per pixel. The QRgb pointers, the memcpy sizes and the byte-wise image
// comparison here rely on that, so a format of another depth would break them.
QImage::Format pageFormat(const RenderOptions& options)
{
    return options.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// The width and height are mixed in so that images with equal bytes but different shapes, such as
// 2 x 3 and 3 x 2 pixels of one colour, get different hashes. Equal hashes are still only a hint;
// sameImage decides.
std::size_t hashOf(const QImage& image)
{
    const std::string_view bytes(reinterpret_cast<const char*>(image.constBits()), std::size_t(image.sizeInBytes()));
    return std::hash<std::string_view>()(bytes) ^ (std::size_t(image.width()) << 1) ^ (std::size_t(image.height()) << 17);
}

bool sameImage(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.sizeInBytes() == b.sizeInBytes()
        && std::memcmp(a.constBits(), b.constBits(), std::size_t(a.sizeInBytes())) == 0;
}

// Copies `image` into `page` at (x, y) and repeats its edge pixels `extrude` pixels outward.
void drawExtruded(QImage& page, const QImage& image, int x, int y, int extrude)
{
    // The caller must leave `extrude` pixels free on all four sides of the image, since nothing is
    // clipped here. Both images must have 32 bits per pixel.
    const int w = image.width();
    const int h = image.height();
    for (int row = 0; row < h; ++row) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        QRgb* to = reinterpret_cast<QRgb*>(page.scanLine(y + row)) + x;
        std::memcpy(to, from, std::size_t(w) * sizeof(QRgb));
        std::fill(to - extrude, to, from[0]);
        std::fill(to + w, to + w + extrude, from[w - 1]);
    }
    // The top and bottom rows are copied from the page after their sides were extended, so the
    // corners are filled too. With a width of 10 and an extrusion of 2, a span is 14 pixels.
    const std::size_t span = std::size_t(w + 2 * extrude) * sizeof(QRgb);
    for (int k = 1; k <= extrude; ++k) {
        std::memcpy(reinterpret_cast<QRgb*>(page.scanLine(y - k)) + x - extrude,
                    reinterpret_cast<const QRgb*>(page.constScanLine(y)) + x - extrude, span);
        std::memcpy(reinterpret_cast<QRgb*>(page.scanLine(y + h - 1 + k)) + x - extrude,
                    reinterpret_cast<const QRgb*>(page.constScanLine(y + h - 1)) + x - extrude, span);
    }
}

// The frame's name as its key would print with path names: "hat/f/walk_1".
std::string frameLabel(const SheetFrame& frame, const RenderOptions& options)
{
    return frame.prefix + std::string(1, options.variants[std::size_t(frame.variant)]) + "/" + frameName(frame.name);
}

// One page being filled: the distinct images of some cells and their rectangles.
struct PagePlan {
    std::vector<int> distinct;      // cell index of each distinct image
    std::vector<int> imageOf;       // for each cell, the index into `distinct`, or -1
    std::vector<PackedRect> rects;  // one per distinct image, padding and extrusion included
};

// Plans the images of the given groups only; cells outside them keep -1 in imageOf. Nothing is
// placed yet: the rectangles carry sizes, and a packing call gives them positions.
PagePlan planFor(const std::vector<AtlasCell>& cells, const std::vector<std::size_t>& hashes,
                 const std::vector<std::vector<int>>& groups, const RenderOptions& options)
{
    PagePlan plan;
    plan.imageOf.assign(cells.size(), -1);
    std::unordered_multimap<std::size_t, int> seen;
    // Extrusion is needed on both sides, padding only once, after the image. With an extrusion of
    // 1 and a padding of 2, a 96 x 64 image asks for a 100 x 68 rectangle.
    const int margin = 2 * options.extrude + options.padding;
    for (const std::vector<int>& group : groups) {
        for (int cell : group) {
            // Different images may share a hash, so all entries under it are compared pixel by
            // pixel. A match makes the cell point to the earlier image and adds no rectangle.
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
    }
    return plan;
}

// The size of the area the placed rectangles cover, less the padding after the last.
QSize usedSize(const std::vector<PackedRect>& rects, int padding)
{
    // Rectangles that found no place are skipped, so clearing `packed` is enough to leave one out
    // of the page size. A single rectangle at 0 that is 100 wide with a padding of 2 gives a width
    // of 98; no placed rectangle gives 0 x 0.
    int w = 0;
    int h = 0;
    for (const PackedRect& rect : rects) {
        if (!rect.packed)
            continue;
        w = std::max(w, rect.x + rect.width - padding);
        h = std::max(h, rect.y + rect.height - padding);
    }
    return {w, h};
}

// Packs every rectangle onto one page of the least area found among a few widths from
// that of a square of their area up to the largest; false when they do not fit at all.
bool packSmallest(std::vector<PackedRect>& rects, int limit, int padding)
{
    // The full-size attempt comes first because it settles whether everything fits. When it fails,
    // its result stays in `rects`, and packPages reads the `packed` flags from there to see which
    // images found a place.
    if (!packRectangles(rects, limit, limit))
        return false;
    double area = 0;
    for (const PackedRect& rect : rects)
        area += double(rect.width) * rect.height;
    QSize best = usedSize(rects, padding);
    // The factors rise, so once a width reaches the limit the later ones would too, and that width
    // was already tried above. For a total area of 10000 the first width is 100 and the last 200.
    // A packing replaces the current one only when its used area is strictly smaller.
    for (const double factor : {1.0, 1.05, 1.1, 1.2, 1.35, 1.6, 2.0}) {
        const int width = std::min(limit, int(std::ceil(std::sqrt(area) * factor)));
        if (width >= limit)
            break;
        std::vector<PackedRect> tried = rects;
        if (!packRectangles(tried, width, limit))
            continue;
        const QSize size = usedSize(tried, padding);
        if (double(size.width()) * size.height() < double(best.width()) * best.height()) {
            best = size;
            rects = std::move(tried);
        }
    }
    return true;
}

// Needs a plan in which the image of each listed cell has a placed rectangle. Cells that share an
// image get the same position but keep their own frame data, such as the offset trimming gave
// them.
RenderedSheet drawPage(const std::vector<AtlasCell>& cells, const std::vector<int>& onPage, const PagePlan& plan,
                       const RenderOptions& options)
{
    RenderedSheet page;
    const QSize size = usedSize(plan.rects, options.padding);
    page.image = QImage(size, pageFormat(options));
    // QImage reports a failed allocation by being null, not by throwing, so it is turned into an
    // exception here.
    if (page.image.isNull())
        throw std::bad_alloc();
    page.image.fill(options.transparent ? QRgb(0) : toQRgb(options.background));
    std::vector<bool> drawn(plan.distinct.size(), false);
    for (int cell : onPage) {
        const int image = plan.imageOf[std::size_t(cell)];
        const PackedRect& rect = plan.rects[std::size_t(image)];
        SheetFrame frame = cells[std::size_t(cell)].frame;
        // The frame's position is that of the image itself, inside its extruded border: a
        // rectangle at x = 100 with an extrusion of 2 gives x = 102.
        frame.x = rect.x + options.extrude;
        frame.y = rect.y + options.extrude;
        if (!drawn[std::size_t(image)]) {
            drawExtruded(page.image, cells[std::size_t(plan.distinct[std::size_t(image)])].image, frame.x, frame.y,
                         options.extrude);
            drawn[std::size_t(image)] = true;
        }
        page.frames.push_back(frame);
    }
    return page;
}

} // namespace

std::vector<std::string> itemFoldersOf(const RenderOptions& options)
{
    return options.itemFolders.empty() ? std::vector<std::string>{options.itemFolder} : options.itemFolders;
}

std::string keyPrefix(const RenderOptions& options, const std::string& itemFolder)
{
    // With several item folders the folder name tells their frames apart and options.prefix is not
    // used. With one folder a prefix "hat" becomes "hat/", and an empty one adds nothing, not even
    // the slash.
    if (options.itemFolders.size() > 1)
        return folderName(itemFolder) + "/";
    return options.prefix.empty() ? std::string() : options.prefix + "/";
}

std::vector<RenderedSheet> renderItems(const RenderOptions& options, std::ostream& errors,
                                       std::vector<AtlasCell>* cells, bool keepImages)
{
    std::vector<RenderedSheet> sheets;
    for (const std::string& folder : itemFoldersOf(options)) {
        RenderOptions one = options;
        one.itemFolder = folder;
        if (cells && options.columns == 0) // the sheet serves the GIFs alone: rows a texture wide
            one.columns = std::max(1, kTextureLimit / (core::kPreviewWidth * options.scale));
        const std::string prefix = keyPrefix(options, folder);
        FrameSink sink;
        if (cells) {
            // The sink refers to this turn's `prefix` and to the caller's list, so it is only good
            // during this renderSheet call. The prefix is set on the cell here and on the sheet's
            // frames below, because the cell holds its own copy of the frame.
            sink = [&](const core::Bitmap& preview, const SheetFrame& frame) {
                cells->push_back(cutCell(preview, frame, options));
                cells->back().frame.prefix = prefix;
            };
        }
        // Without a cell list the sheets are the only result, so their images are kept whatever
        // keepImages says.
        sheets.push_back(renderSheet(one, errors, sink, keepImages || !cells));
        for (SheetFrame& frame : sheets.back().frames)
            frame.prefix = prefix;
    }
    return sheets;
}

AtlasCell cutCell(const core::Bitmap& preview, const SheetFrame& frame, const RenderOptions& options)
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
        // The bounds start inside out, so that the first row with content sets them all. `top`
        // staying at -1 means that no such row was found.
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
            // No lower bound is needed: the row has a pixel that is not white at `first`, so the
            // search stops there at the latest.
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
        // Only the first line of a scaled row is computed; the other scale - 1 lines below it are
        // copies.
        for (int k = 1; k < scale; ++k)
            std::memcpy(image.scanLine((y - top) * scale + k), line, std::size_t(image.width()) * sizeof(QRgb));
    }
    AtlasCell cell{frame, image};
    // Offsets and sizes are in scaled pixels. Content in columns 10 to 19 at scale 2 gives a
    // sourceX of 20 and a width of 20. Without trimming the offsets are 0 and the size is that of
    // the whole scaled preview.
    cell.frame.sourceX = left * scale;
    cell.frame.sourceY = top * scale;
    cell.frame.width = image.width();
    cell.frame.height = image.height();
    return cell;
}

std::vector<RenderedSheet> packPages(std::vector<AtlasCell> cells, const RenderOptions& options)
{
    const int limit = options.maxSize + options.padding; // no padding is needed after the last
    std::vector<std::size_t> hashes;
    for (const AtlasCell& cell : cells) {
        const int w = cell.image.width() + 2 * options.extrude;
        const int h = cell.image.height() + 2 * options.extrude;
        // The check leaves padding out because `limit` has it added. An image that passes
        // therefore has a rectangle no larger than limit x limit and can fit on an empty page.
        if (w > options.maxSize || h > options.maxSize)
            throw UsageError("render", "the frame " + frameLabel(cell.frame, options) + " is " + std::to_string(w)
                                           + " x " + std::to_string(h) + " pixels"
                                           + (options.extrude > 0 ? " with its extrusion" : "")
                                           + ", more than a page of --max-size " + std::to_string(options.maxSize)
                                           + " holds");
        hashes.push_back(hashOf(cell.image));
    }

    // The animations, each a group of cells kept on one page while it fits on one.
    std::vector<std::vector<int>> remaining;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The groups are numbered in the order their first cell appears, and the cells inside a
        // group stay in order. Later steps depend on this when they speak of the first animation.
        const auto found = groupOf.emplace(animationKey(cells[i].frame, options), remaining.size());
        if (found.second)
            remaining.emplace_back();
        remaining[found.first->second].push_back(int(i));
    }

    std::vector<RenderedSheet> pages;
    while (!remaining.empty()) {
        PagePlan plan = planFor(cells, hashes, remaining, options);
        if (packSmallest(plan.rects, limit, options.padding)) {
            std::vector<int> onPage;
            for (const std::vector<int>& group : remaining)
                onPage.insert(onPage.end(), group.begin(), group.end());
            // The cells were gathered group by group; sorting the indices puts the page's frames
            // back into the order of the cell list.
            std::sort(onPage.begin(), onPage.end());
            pages.push_back(drawPage(cells, onPage, plan, options));
            break;
        }
        // The animations whose every image found a place make this page; then each other
        // animation joins it if all still fit, until several in a row did not.
        std::vector<std::vector<int>> onPage;
        std::vector<std::vector<int>> later;
        for (std::vector<int>& group : remaining) {
            // An animation counts as placed only if all its images are, so one missing frame sends
            // the whole group to `later`.
            const bool placed = std::all_of(group.begin(), group.end(), [&](int cell) {
                return plan.rects[std::size_t(plan.imageOf[std::size_t(cell)])].packed;
            });
            (placed ? onPage : later).push_back(std::move(group));
        }
        if (onPage.empty()) {
            // The first animation does not fit on a page by itself: its frames that fit on
            // one make this page, the rest stay first for the next.
            std::vector<int> first = std::move(later.front());
            plan = planFor(cells, hashes, {first}, options);
            packRectangles(plan.rects, limit, limit);
            std::vector<int> placed;
            std::vector<int> rest;
            for (int cell : first)
                (plan.rects[std::size_t(plan.imageOf[std::size_t(cell)])].packed ? placed : rest).push_back(cell);
            onPage.push_back(std::move(placed));
            later.front() = std::move(rest);
        } else {
            // Packing the chosen animations without the others may leave more room for the next
            // tries. If that attempt fails, the earlier plan stays in use, as it already has a
            // place for each of their images.
            PagePlan fresh = planFor(cells, hashes, onPage, options);
            if (packRectangles(fresh.rects, limit, limit))
                plan = std::move(fresh);
            constexpr int kTriesInARow = 8;
            int failed = 0;
            // Each try plans and packs the whole page again, so the run of failures is limited to
            // save time. After a success the next group slides into position g, so g stays as it
            // is. `plan` and `onPage` are replaced together and so keep matching; groups not tried
            // wait for the next page.
            for (std::size_t g = 0; g < later.size() && failed < kTriesInARow;) {
                std::vector<std::vector<int>> tried = onPage;
                tried.push_back(later[g]);
                PagePlan more = planFor(cells, hashes, tried, options);
                if (packRectangles(more.rects, limit, limit)) {
                    plan = std::move(more);
                    onPage = std::move(tried);
                    later.erase(later.begin() + std::ptrdiff_t(g));
                    failed = 0;
                } else {
                    ++g;
                    ++failed;
                }
            }
        }
        std::vector<int> cellsOnPage;
        for (const std::vector<int>& group : onPage)
            cellsOnPage.insert(cellsOnPage.end(), group.begin(), group.end());
        // The plan may still hold placed rectangles of animations that go to a later page.
        // Clearing the flags and setting them again for this page's cells keeps those out of
        // usedSize. An image shared with a later animation is stored again on that one's page.
        for (PackedRect& rect : plan.rects)
            rect.packed = false; // the page is as large as its own frames need
        for (int cell : cellsOnPage)
            plan.rects[std::size_t(plan.imageOf[std::size_t(cell)])].packed = true;
        std::sort(cellsOnPage.begin(), cellsOnPage.end());
        pages.push_back(drawPage(cells, cellsOnPage, plan, options));
        remaining = std::move(later);
    }
    return pages;
}

std::vector<RenderedSheet> stackSheets(const std::vector<RenderedSheet>& items, const RenderOptions& options)
{
    // A single sheet is returned as it is, in its own pixel format.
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
        // The conversion makes each source row width * 4 bytes, as the copy below requires. To the
        // right of a narrower sheet the background stays visible.
        const QImage image = item.image.convertToFormat(pageFormat(options));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(stacked.image.scanLine(top + y), image.constScanLine(y), std::size_t(image.width()) * 4);
        for (SheetFrame frame : item.frames) {
            // Frames move down with their sheet: below a first sheet 300 pixels high, a frame at y
            // = 10 in the second one ends up at y = 310.
            frame.y += top;
            stacked.frames.push_back(frame);
        }
        stacked.failures += item.failures;
        top += image.height();
    }
    return {stacked};
}

std::string pagePath(const std::string& path, int page, int pages)
{
    if (pages <= 1)
        return path;
    const std::string name = core::namePart(path);
    const std::size_t dot = name.rfind('.');
    // The dot is looked for in the name part only, and one at its very start does not begin an
    // extension. For page 2 of "out/atlas.png" the stem is 13 - 9 + 5 = 9 characters, giving
    // "out/atlas-2.png"; a name without a usable dot gets the number at its end.
    const std::size_t stem = path.size() - name.size() + (dot == std::string::npos || dot == 0 ? name.size() : dot);
    return path.substr(0, stem) + "-" + std::to_string(page) + path.substr(stem);
}

} // namespace zarvel::cli
