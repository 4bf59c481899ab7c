/*
 * Composes the chosen frames of the chosen variants into one sheet image, and later cuts single
 * animation frames back out of it. renderSheet works out a Layout, checks its limits, then
 * composes frame after frame into one reused preview, which SheetCanvas enlarges into its cell and
 * the sink may also receive. A core::Failure inside that loop costs one cell: it is reported and
 * cleared, and the loop goes on. animatedColumns and animationFrame read the finished
 * RenderedSheet, so they come after renderSheet, and animationFrame needs a sheet rendered with
 * its image. renderInputs stands apart and composes nothing.
 */
#include "sheet/Render.h"

#include "sheet/ItemRows.h"
#include "sheet/OutfitCells.h"
#include "sheet/OutOfMemory.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/check/Finding.h"
#include "core/frame/FrameSheet.h"
#include "core/operations/FrameOperations.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include <sys/mman.h>

namespace zarvel::sheet {

namespace {

using core::kPreviewHeight;
using core::kPreviewWidth;

QRgb toQRgb(core::TColor c)
{
    // qRgb sets alpha to 255, so a colour that comes through here is opaque.
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}

std::string folderOfVariant(const SheetLayout& options, core::Variant variant)
{
    return core::puppyFolderOf(options.puppiesFolder, variant);
}

} // namespace

QRgb sheetPixel(core::TColor colour, bool transparent)
{
    // The match is exact: a near-white stays opaque. renderSheet composes on clWhite when
    // transparent, so background that nothing drew over ends up here as alpha 0.
    return transparent && colour == core::clWhite ? qRgba(0, 0, 0, 0) : toQRgb(colour);
}

namespace {

// A sheet is tens of megabytes written once: large pages save most of the page faults.
void preferLargePages(QImage& image)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(image.bits());
    const std::uintptr_t end = begin + std::uintptr_t(image.sizeInBytes());
    // Rounded up to the next 2 MiB boundary, since the advice applies to whole large pages: a
    // begin of 0x300000 gives a first of 0x400000.
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    // Skipped unless more than one large page lies inside the image. The length is rounded down,
    // so the advice stays within the image's own memory; its result is ignored because it is a
    // hint and the pixels do not depend on it.
    if (end > first + kLargePage)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(kLargePage - 1), MADV_HUGEPAGE);
#else
    (void)image;
#endif
}

// The sheet's pixels: palette indices while the frames use at most 256 colours (the usual
// case for sprites: a quarter of the memory, and a smaller PNG written faster), 32-bit
// colours from the first frame that brings more.
class SheetCanvas {
public:
    // With `transparent`, white (where neither puppy nor item drew) becomes alpha 0.
    SheetCanvas(int width, int height, bool transparent)
        : m_image(width, height, QImage::Format_Indexed8), m_transparent(transparent)
    {
        // QImage reports a size it cannot allocate by being null, not by throwing, so this has to
        // come before the first use of its pixels.
        if (m_image.isNull())
            throw OutOfMemory("making the sheet of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        // Done before the first write, because memory is backed by pages when it is first touched.
        preferLargePages(m_image);
    }

    // Copies a composed preview into its cell, enlarged `scale` times.
    void put(const core::Bitmap& preview, int left, int top, int scale)
    {
        std::vector<core::TColor> row(kPreviewWidth);
        const bool indexed = m_image.format() == QImage::Format_Indexed8;
        const int bytes = indexed ? 1 : 4;
        for (int y = 0; y < kPreviewHeight; ++y) {
            preview.readRow(y, row.data());
            uchar* line = m_image.scanLine(top + y * scale) + std::size_t(left) * bytes;
            // Differs from the first pixel in its lowest bit, so the first pixel of a row is sure
            // to be looked up and c and index are set before they are used.
            core::TColor last = row[0] ^ 1u;
            QRgb c = 0;
            int index = 0;
            for (int x = 0; x < kPreviewWidth; ++x) {
                if (row[std::size_t(x)] != last) { // runs of one colour are long
                    last = row[std::size_t(x)];
                    c = sheetPixel(last, m_transparent);
                    index = indexed ? indexOf(c) : 0;
                }
                if (indexed) {
                    // The conversion replaces m_image, so `line` no longer points into it and the
                    // loop cannot go on. Drawing the cell again from its top overwrites the rows
                    // already done with the same colours, and the nested call cannot come back
                    // here because the format is no longer indexed.
                    if (index < 0) { // a 257th colour: on in 32 bits, this cell again
                        toTrueColour();
                        put(preview, left, top, scale);
                        return;
                    }
                    if (scale == 1)
                        line[x] = uchar(index);
                    else
                        std::memset(line + x * scale, index, std::size_t(scale));
                } else {
                    std::fill_n(reinterpret_cast<QRgb*>(line) + x * scale, scale, c);
                }
            }
            // The enlarged line is built once and copied to the lines below it: at scale 3,
            // preview row 2 is drawn on line top + 6 and copied to top + 7 and top + 8.
            for (int k = 1; k < scale; ++k)
                std::memcpy(m_image.scanLine(top + y * scale + k) + std::size_t(left) * bytes, line,
                            std::size_t(kPreviewWidth) * std::size_t(scale) * std::size_t(bytes));
        }
    }

    // Leaves a cell transparent.
    void clear(int left, int top, int width, int height)
    {
        // RGB32 has no alpha to clear. The cells already drawn stay opaque in the conversion.
        if (m_image.format() == QImage::Format_RGB32)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32);
        // In an indexed sheet the empty colour takes a table entry like any other, even when the
        // sheet itself is not transparent.
        const int index = m_image.format() == QImage::Format_Indexed8 ? indexOf(qRgba(0, 0, 0, 0)) : 0;
        // The table is full and lacks the empty colour. toTrueColour may leave RGB32, which the
        // nested call then turns into ARGB32 before it fills the cell.
        if (index < 0) {
            toTrueColour();
            clear(left, top, width, height);
            return;
        }
        for (int y = top; y < top + height; ++y) {
            if (m_image.format() == QImage::Format_Indexed8)
                std::memset(m_image.scanLine(y) + left, index, std::size_t(width));
            else
                std::fill_n(reinterpret_cast<QRgb*>(m_image.scanLine(y)) + left, width, QRgb(0));
        }
    }

    // The sheet; RGBA when transparent, so the PNG carries an alpha channel of its own.
    QImage take()
    {
        // While cells are drawn the image holds bare indices; the colours they stand for are
        // attached here, or in toTrueColour if that came first.
        if (m_image.format() == QImage::Format_Indexed8)
            m_image.setColorTable(m_table);
        if (m_transparent && m_image.format() != QImage::Format_ARGB32)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32);
        // Moves the pixels out, so the canvas cannot be drawn on afterwards.
        return std::move(m_image);
    }

private:
    // Gives a colour its table index, adding new colours in order of appearance, or -1 when it
    // would be the 257th. Colours already in a full table are still found, and a -1 leaves the
    // table and the remembered colour unchanged.
    int indexOf(QRgb c)
    {
        if (c == m_lastColour)
            return m_lastIndex;
        auto found = m_index.find(c);
        if (found == m_index.end()) {
            if (m_table.size() == 256)
                return -1;
            found = m_index.emplace(c, int(m_table.size())).first;
            m_table.push_back(c);
        }
        m_lastColour = c;
        m_lastIndex = found->second;
        return m_lastIndex;
    }

    void toTrueColour()
    {
        // The conversion reads colours through the image's own table, so the table must be
        // attached first.
        m_image.setColorTable(m_table);
        // A sheet with an opaque background can still hold cleared cells. Their empty colour is
        // then in the index, and RGB32 would lose its alpha.
        const bool transparent = m_transparent || m_index.count(qRgba(0, 0, 0, 0)) > 0;
        // Kept for the message: after a failed conversion m_image is null and has no size left.
        const QSize size = m_image.size();
        m_image = m_image.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (m_image.isNull())
            throw OutOfMemory("making the sheet of " + std::to_string(size.width()) + " x "
                              + std::to_string(size.height()) + " pixels in 32-bit colour, for more than 256 colours");
    }

    QImage m_image;
    bool m_transparent;
    QVector<QRgb> m_table;
    std::unordered_map<QRgb, int> m_index;
    QRgb m_lastColour = 1; // no colour of the table: every entry has an alpha of 0 or 255
    int m_lastIndex = 0;
};

// The sheet's layout: `perRow` cells in a row, `rowsPerVariant` rows of each variant.
struct Layout {
    // The members are initialised in the order they are declared, and later ones are computed from
    // earlier ones: rowsPerVariant needs perRow, and width and height need the cell size. Moving a
    // declaration can make one read a value not yet set.
    int cellWidth = 0;
    int cellHeight = 0;
    int perRow = 0;
    int rowsPerVariant = 0;
    // Wider than int so that an oversized sheet can be measured and refused instead of
    // overflowing.
    long long width = 0;
    long long height = 0;

    // Needs at least one frame, or perRow is 0 and the division fails. Ten frames with 4 columns
    // give perRow 4 and (10 + 3) / 4 = 3 rows a variant; at scale 2, with cells of 322 x 242, two
    // variants make a sheet of 1288 x 1452.
    Layout(const SheetLayout& options, int frames)
        : cellWidth(kPreviewWidth * options.scale), cellHeight(kPreviewHeight * options.scale),
          perRow(options.columns == 0 ? frames : std::min(options.columns, frames)),
          rowsPerVariant((frames + perRow - 1) / perRow), width(static_cast<long long>(cellWidth) * perRow),
          height(static_cast<long long>(cellHeight) * rowsPerVariant * static_cast<long long>(options.variants.size()))
    {
    }

    // In that example column 5 of variant 1 lies at x = 5 % 4 * 322 = 322 and y = (1 * 3 + 5 / 4)
    // * 242 = 968.
    int x(int column) const { return column % perRow * cellWidth; }
    int y(int variant, int column) const { return (variant * rowsPerVariant + column / perRow) * cellHeight; }
    std::string size() const { return std::to_string(width) + " x " + std::to_string(height) + " pixels"; }
};

// The largest width and height the PNG writer accepts.
constexpr long long kPngLimit = 1000000;

bool fitsTexture(const Layout& layout)
{
    return layout.width <= kTextureLimit && layout.height <= kTextureLimit;
}

// The most frames in a row that keep a sheet of `frames` frames a variant within the
// texture limit both ways at `options`' scale; 0 when no number of columns does.
int columnsThatFit(SheetLayout options, int frames)
{
    // More columns mean fewer rows, so the widest row that fits also gives the lowest sheet: if
    // that one is too high, no other number of columns helps. At scale 1 it is 8192 / 161 = 50
    // columns, or fewer when there are fewer frames. A single cell wider than the limit still
    // counts as one column and is refused by fitsTexture.
    options.columns = std::max(1, std::min(frames, kTextureLimit / (kPreviewWidth * options.scale)));
    return fitsTexture(Layout(options, frames)) ? options.columns : 0;
}

// What to change when a sheet exceeds the texture limit: the --columns that keeps it
// within the limit both ways, or, when none does, the options that make it smaller.
std::string textureAdvice(const SheetLayout& options, int frames)
{
    const std::string limit = std::to_string(kTextureLimit) + " x " + std::to_string(kTextureLimit) + " pixels";
    if (const int columns = columnsThatFit(options, frames)) {
        SheetLayout wrapped = options;
        wrapped.columns = columns;
        return "--columns " + std::to_string(columns) + " keeps it within " + limit + " (" + Layout(wrapped, frames).size()
            + ")";
    }
    std::string advice = "no --columns keeps it within " + limit + "; render ";
    if (options.variants.size() > 1)
        advice += "one variant (--variant), ";
    advice += "fewer frames (--rows)";
    SheetLayout smaller = options;
    // Goes down from the next smaller scale, so the first one that fits is the largest that does.
    // At scale 1 there is nothing to try and the advice ends without this part.
    for (smaller.scale = options.scale - 1; smaller.scale >= 1; --smaller.scale) {
        if (const int columns = columnsThatFit(smaller, frames)) {
            advice += " or at a smaller scale (--scale " + std::to_string(smaller.scale) + " --columns "
                + std::to_string(columns) + " fits)";
            break;
        }
    }
    return advice;
}

// The animations that lost frames, each with the frames it kept: "f/walk (7 of 8 frames)".
// layer of the item alone does not need it).
void setPivot(SheetFrame& frame, const core::FrameSheet& frames, core::Variant variant, const SheetLayout& options)
{
    if (!options.pivots)
        return; // no file names it: the puppy is not read again
    // The default when the puppy cannot be placed: the middle of the preview, 40 pixels above its
    // bottom, which is (80, 81) in 161 x 121.
    int x = kPreviewWidth / 2;
    int y = kPreviewHeight - 40;
    // x and y change only after placedPuppy has returned, so a failure keeps the whole default. It
    // is swallowed here because a missing pivot does not make a composed frame a failed one.
    try {
        const core::PlacedPuppy puppy = frames.placedPuppy(frame.name, variant, options.tint);
        x = puppy.x + puppy.bitmap.width() / 2; // placed: its left and top in the preview
        y = puppy.y + puppy.bitmap.height();
    } catch (const core::Failure&) {
    }
    // Scaled like the cell, but relative to the cell's corner and not to the sheet's.
    frame.pivotX = x * options.scale;
    frame.pivotY = y * options.scale;
}

// "C02020 (drawn as C01818), ...": the colours a table could not hold.
std::string colourwayText(const std::vector<std::pair<core::TColor, core::TColor>>& nearest)
{
    std::string text;
    for (const auto& [wanted, drawn] : nearest)
        text += (text.empty() ? "" : ", ") + core::hexColorText(wanted) + " (its nearest entry: "
                + core::hexColorText(drawn) + ")";
    return text;
}

} // namespace

RenderedSheet renderSheet(const SheetLayout& options, std::ostream& errors, const FrameSink& sink, bool withImage,
                          const ProgressSink& progress)
{
    RenderedSheet sheet;
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    const bool dressed = options.layer == core::Layer::Outfit;
    const ItemRows chosen = dressed ? outfitRows(options) : listItemRows(options.itemFolder, options.firstRow, options.lastRow);
    const std::vector<std::string>& files = chosen.files;
    const int first = chosen.first;
    // Rows count from 1 and the last one is included: rows 3 to 5 are 3 frames, and column 0 is
    // files[2].
    sheet.rowsRendered = chosen.last - first + 1;
    const Layout layout(options, sheet.rowsRendered);
    const int variants = int(options.variants.size());
    // Both size checks come before the canvas is made, which narrows width and height to int, and
    // they hold without an image too.
    if (layout.width > kPngLimit || layout.height > kPngLimit)
        throw LayoutFailure("the sheet would be " + layout.size() + "; a PNG file is written up to "
                            + std::to_string(kPngLimit)
                            + " pixels wide and high: wrap the frames with --columns N, or lower --scale");
    // Bounds the area as well, at 500 million pixels: 30000 x 20000 passes the check on each side
    // but is refused here. The area is counted at four bytes a pixel, as an indexed sheet may turn
    // to 32 bits while it is drawn.
    if (layout.width * layout.height > 2'000'000'000LL / 4)
        throw LayoutFailure("the sheet of " + std::to_string(sheet.rowsRendered * variants) + " frames at scale "
                            + std::to_string(options.scale) + " (" + layout.size() + ") is too large");
    if (withImage && options.warnSheetSize && !fitsTexture(layout))
        errors << "warning: the sheet is " << layout.size() << ", more than the "
               << kTextureLimit << " many engines load as one texture; "
               << textureAdvice(options, sheet.rowsRendered) << "\n";
    std::optional<SheetCanvas> canvas;
    if (withImage)
        canvas.emplace(int(layout.width), int(layout.height), options.transparent);
    // A transparent sheet ignores options.background and is composed on white, the colour
    // sheetPixel turns into alpha 0.
    const core::TColor background = options.transparent ? core::clWhite : options.background;

    // Each anchor list is read once; the lookups follow the editor's rules.
    const core::FrameSheet frames(itemFolder, options.puppiesFolder);
    // With an outfit the cells are composed by this instead of `frames`, which then still serves
    // setPivot.
    std::optional<OutfitCells> outfit;
    if (dressed)
        outfit.emplace(options);

    if (progress)
        progress(0, sheet.rowsRendered * variants);
    // One bitmap serves all frames, so a sink that needs the pixels after it returns must copy
    // them.
    core::Bitmap preview(kPreviewWidth, kPreviewHeight, background);
    // A colourway's colours that a frame's table cannot hold: the frames, by colour wanted and drawn.
    std::map<std::pair<core::TColor, core::TColor>, std::vector<std::string>> nearest;
    for (int v = 0; v < variants; ++v) {
        const core::Variant variant = options.variants[std::size_t(v)];
        for (int c = 0; c < sheet.rowsRendered; ++c) {
            SheetFrame frame{core::namePart(files[std::size_t(first - 1 + c)]), v, c, layout.x(c), layout.y(v, c), false};
            std::string reading; // the file a failure is reported for
            try {
                // New for each frame, so it holds this frame's colours alone. The outfit branch
                // does not fill it.
                core::ColourwayResult colours;
                if (outfit)
                    outfit->compose(preview, frame.name, variant, background, &reading);
                else
                    frames.compose(preview, frame.name, variant, background, options.tint, options.colours, colours,
                                   &reading, options.layer);
                // The same frame comes round once per variant, so its name is added only if it is
                // not yet listed for this pair of colours.
                for (const auto& pair : colours.nearest) {
                    std::vector<std::string>& named = nearest[pair];
                    if (std::find(named.begin(), named.end(), frame.name) == named.end())
                        named.push_back(frame.name);
                }
                // Thrown before `composed` is set, so the frame counts as failed and animations
                // leave it out. Its colours are already recorded, so the warning after the loops
                // names it as well.
                if (!colours.nearest.empty() && options.strictColours)
                    throw core::Failure("the colour table cannot hold " + colourwayText(colours.nearest)
                                        + " of the colourway " + options.colourway + " (--strict)");
                frame.composed = true;
                setPivot(frame, frames, variant, options);
                if (canvas)
                    canvas->put(preview, frame.x, frame.y, options.scale);
                if (sink)
                    sink(preview, frame);
            } catch (const core::Failure& failure) {
                errors << core::escapeControls(reading) << ": "
                       << core::escapeControls(failure.what()) << " (frame " << core::escapeControls(frame.name)
                       << ", " << core::variantFolderName(variant) << ")\n";
                ++sheet.failures;
                // A new QImage has undefined pixels, so a failed cell has to be written too.
                if (canvas)
                    canvas->clear(frame.x, frame.y, layout.cellWidth, layout.cellHeight);
            }
            // Failed frames are listed as well, so the frame of variant v and column c is at v *
            // rowsRendered + c; `composed` tells them apart.
            sheet.frames.push_back(frame);
            if (progress)
                progress(v * sheet.rowsRendered + c + 1, sheet.rowsRendered * variants);
        }
    }
    // The map is ordered by colour wanted, then colour drawn, so the warnings come in the same
    // order for the same input.
    for (const auto& [pair, names] : nearest) {
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : ", ") + core::escapeControls(name);
        errors << "warning: " << core::escapeControls(itemFolder) << " in the colourway "
               << options.colourway << ": " << core::hexColorText(pair.first) << " is no colour of the table of "
               << list << "; drawn as its nearest entry " << core::hexColorText(pair.second) << "\n";
    }
    if (outfit)
        outfit->warn(errors);
    if (canvas)
        sheet.image = canvas->take();
    return sheet;
}

std::vector<int> animatedColumns(const RenderedSheet& sheet)
{
    std::vector<bool> composed(std::size_t(sheet.rowsRendered), false);
    // One composed variant is enough to keep a column: if column 2 fails for one of two variants
    // it stays in the animation, and it is dropped when both fail.
    for (const SheetFrame& frame : sheet.frames)
        composed[std::size_t(frame.column)] = composed[std::size_t(frame.column)] || frame.composed;
    std::vector<int> columns;
    for (int c = 0; c < sheet.rowsRendered; ++c) {
        if (composed[std::size_t(c)])
            columns.push_back(c);
    }
    return columns;
}

QImage animationFrame(const RenderedSheet& sheet, const SheetLayout& options, int column)
{
    const int w = kPreviewWidth * options.scale;
    const int h = kPreviewHeight * options.scale;
    // One cell per variant side by side: two variants at scale 2 make 644 x 242.
    QImage image(w * int(options.variants.size()), h, options.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    // Filled first because failed frames are skipped below, which leaves their place as
    // background.
    image.fill(options.transparent ? qRgba(0, 0, 0, 0) : toQRgb(options.background));
    for (const SheetFrame& frame : sheet.frames) {
        if (frame.column != column || !frame.composed)
            continue;
        // The sheet may be indexed or 32-bit. Converting the cell to the target's format is what
        // allows its lines to be copied as raw bytes, four to a pixel.
        const QImage cell = sheet.image.copy(frame.x, frame.y, w, h).convertToFormat(image.format());
        if (cell.isNull())
            throw std::bad_alloc();
        // The variant's index sets the byte offset in the line: variant 1 at scale 1 starts at 1 *
        // 161 * 4 = 644.
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y) + std::size_t(frame.variant) * w * 4, cell.constScanLine(y), std::size_t(w) * 4);
    }
    return image;
}

std::vector<std::string> renderInputs(const SheetLayout& options)
{
    if (options.layer == core::Layer::Outfit)
        return outfitInputs(options);
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    std::vector<std::string> files;
    // Takes all bitmaps of the folder, whatever rows were chosen.
    core::FindFiles(itemFolder, "*.bmp", files);
    std::vector<std::string> inputs{itemFolder + "liste.txt"};
    for (const core::Variant variant : options.variants)
        inputs.push_back(folderOfVariant(options, variant) + "liste.txt");
    // Puppy paths are built from the item's file name without a look at whether they exist, so a
    // caller must expect paths with no file. Two bitmaps and two variants give 3 lists and 2 * 3
    // bitmaps, 9 paths.
    for (const std::string& file : files) {
        inputs.push_back(file);
        for (const core::Variant variant : options.variants)
            inputs.push_back(folderOfVariant(options, variant) + core::namePart(file));
    }
    return inputs;
}

} // namespace zarvel::sheet
