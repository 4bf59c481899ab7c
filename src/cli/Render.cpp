#include "cli/Render.h"

#include "cli/AnimationGifs.h"
#include "cli/BuildCache.h"
#include "cli/EngineFiles.h"
#include "cli/Atlas.h"
#include "sheet/GifWriter.h"
#include "cli/HelpText.h"
#include "cli/ItemRows.h"
#include "cli/JsonLayout.h"
#include "sheet/Json.h"
#include "cli/OutOfMemory.h"
#include "cli/OutputFiles.h"
#include "cli/PageOutputs.h"
#include "sheet/PngEncoder.h"
#include "cli/Progress.h"
#include "cli/RenderPack.h"
#include "cli/SheetJson.h"
#include "cli/StableAtlas.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/check/Finding.h"
#include "core/operations/FrameOperations.h"
#include "core/frame/FrameSheet.h"
#include "core/files/PTools.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <sys/mman.h>

namespace zarvel::cli {

namespace {

using core::kPreviewHeight;
using core::kPreviewWidth;

// The alpha is set to 255 by qRgb, so a converted colour is opaque. The canvas relies on that: its
// colour cache starts from a value that no opaque colour can equal.
QRgb toQRgb(core::TColor c)
{
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}

std::string folderOfVariant(const RenderOptions& options, char variant)
{
    return core::puppyFolderOf(options.puppiesFolder, variant == 'f' ? core::Variant::Female : core::Variant::Male);
}

} // namespace

// Only exact white becomes transparent: pure white inside the artwork vanishes too, while FEFEFE
// stays opaque. All empty pixels get the same value, black with alpha 0, so together they take a
// single entry of the colour table.
QRgb sheetPixel(core::TColor colour, bool transparent)
{
    return transparent && colour == core::clWhite ? qRgba(0, 0, 0, 0) : toQRgb(colour);
}

namespace {

// A sheet is tens of megabytes written once: large pages save most of the page faults.
void preferLargePages(QImage& image)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    // The advice may cover only whole 2 MiB pages inside the buffer, so the start is rounded up
    // and the length down. A buffer from 3 MiB to 13.5 MiB is advised from 4 MiB for 8 MiB.
    // Buffers without more than one such page are left alone, which also keeps `end - first` from
    // wrapping. The result is ignored because this is only a hint.
    const auto begin = reinterpret_cast<std::uintptr_t>(image.bits());
    const std::uintptr_t end = begin + std::uintptr_t(image.sizeInBytes());
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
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
        if (m_image.isNull())
            throw OutOfMemory("making the sheet of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        preferLargePages(m_image);
    }

    // Copies a composed preview into its cell, enlarged `scale` times.
    void put(const core::Bitmap& preview, int left, int top, int scale)
    {
        // `left` and `top` are pixels of the sheet, already scaled, while `x` and `y` below count
        // pixels of the preview. The cell has to lie wholly inside the sheet; nothing here clips
        // it.
        std::vector<core::TColor> row(kPreviewWidth);
        const bool indexed = m_image.format() == QImage::Format_Indexed8;
        const int bytes = indexed ? 1 : 4;
        for (int y = 0; y < kPreviewHeight; ++y) {
            preview.readRow(y, row.data());
            uchar* line = m_image.scanLine(top + y * scale) + std::size_t(left) * bytes;
            // Differs from the first pixel in one bit, so the first comparison below succeeds and
            // sets `c` and `index` before they are used.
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
                    if (index < 0) { // a 257th colour: on in 32 bits, this cell again
                        toTrueColour();
                        // The cell is drawn again from its first row because `line`, `bytes` and
                        // `indexed` still describe the 8-bit image that was just replaced. The
                        // call cannot repeat itself: the canvas is no longer Indexed8. Cells drawn
                        // earlier were converted with the image and need no redrawing.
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
            // The first line of an enlarged row is finished by now, so the others are plain copies
            // of it: at scale 3, k = 1 and k = 2 add the two lines below.
            for (int k = 1; k < scale; ++k)
                std::memcpy(m_image.scanLine(top + y * scale + k) + std::size_t(left) * bytes, line,
                            std::size_t(kPreviewWidth) * std::size_t(scale) * std::size_t(bytes));
        }
    }

    // Leaves a cell transparent.
    void clear(int left, int top, int width, int height)
    {
        // RGB32 has no alpha channel, so an opaque sheet that has already left the palette is
        // widened to ARGB32 by its first cleared cell. Later cells can be put as before, since
        // their colours carry alpha 255.
        if (m_image.format() == QImage::Format_RGB32)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32);
        // On an 8-bit sheet transparency is a colour like the others and takes one of the 256
        // entries. With a full table the sheet goes to 32 bits and the cell is cleared there; the
        // second call finds no Indexed8 image and so ends.
        const int index = m_image.format() == QImage::Format_Indexed8 ? indexOf(qRgba(0, 0, 0, 0)) : 0;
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
        // During drawing the 8-bit image holds bare indices, and the colours are attached only
        // here or on the change to 32 bits. The image is moved out, so the canvas must not be used
        // afterwards.
        if (m_image.format() == QImage::Format_Indexed8)
            m_image.setColorTable(m_table);
        if (m_transparent && m_image.format() != QImage::Format_ARGB32)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32);
        return std::move(m_image);
    }

private:
    // Gives a colour's place in the table, adding the colour while there is room. -1 means that
    // 256 others are already there and the caller has to change to 32 bits; a refused colour
    // leaves both the table and the cached last colour as they were.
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
        // The conversion looks the indices up in the image's own table, so the table has to be
        // attached first.
        m_image.setColorTable(m_table);
        // An opaque sheet may still hold cleared cells from failed frames. Their entry is searched
        // for here because RGB32 would drop its alpha and show them as black.
        const bool transparent = m_transparent || m_index.count(qRgba(0, 0, 0, 0)) > 0;
        // Kept for the message: a failed conversion leaves a null image, which has no size of its
        // own.
        const QSize size = m_image.size();
        m_image = m_image.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (m_image.isNull())
            throw OutOfMemory("making the sheet of " + std::to_string(size.width()) + " x "
                              + std::to_string(size.height()) + " pixels in 32-bit colour, for more than 256 colours");
    }

    QImage m_image;
    bool m_transparent;
    // Entry i is the colour of index i, and `m_index` is the way back from colour to index. Both
    // grow together in `indexOf` and nothing is removed, so indices already written to the image
    // stay valid.
    QVector<QRgb> m_table;
    std::unordered_map<QRgb, int> m_index;
    QRgb m_lastColour = 1; // no colour of the table: every entry has an alpha of 0 or 255
    int m_lastIndex = 0;
};

// The sheet's layout: `perRow` cells in a row, `rowsPerVariant` rows of each variant.
struct Layout {
    // The initialisers below use one another and run in the order of these declarations, so the
    // order must stay: cell size, `perRow`, `rowsPerVariant`, then the totals.
    int cellWidth = 0;
    int cellHeight = 0;
    int perRow = 0;
    int rowsPerVariant = 0;
    long long width = 0;
    long long height = 0;

    // There must be at least one frame, or `perRow` is 0 and the division fails. The rows are
    // rounded up: 10 frames in 4 columns take (10 + 3) / 4 = 3 rows for each variant. Width and
    // height are multiplied as 64-bit values, so a huge request reaches the size checks of
    // `renderSheet` instead of overflowing.
    Layout(const RenderOptions& options, int frames)
        : cellWidth(kPreviewWidth * options.scale), cellHeight(kPreviewHeight * options.scale),
          perRow(options.columns == 0 ? frames : std::min(options.columns, frames)),
          rowsPerVariant((frames + perRow - 1) / perRow), width(static_cast<long long>(cellWidth) * perRow),
          height(static_cast<long long>(cellHeight) * rowsPerVariant * static_cast<long long>(options.variants.size()))
    {
    }

    // `column` is the frame's place among the chosen rows, from 0, before wrapping. With 10 frames
    // in 4 columns, column 9 of variant 1 lies at 9 % 4 = 1 cell from the left and 1 * 3 + 9 / 4 =
    // 5 cells from the top.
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
int columnsThatFit(RenderOptions options, int frames)
{
    // The widest row that fits also makes the lowest sheet, so if this one is too high, no smaller
    // number of columns can help. With a limit of 1000 and cells 300 wide it would be 3. The
    // result is at least 1, because 0 columns would mean all frames in one row; a single cell
    // wider than the limit is then caught by the check below.
    options.columns = std::max(1, std::min(frames, kTextureLimit / (kPreviewWidth * options.scale)));
    return fitsTexture(Layout(options, frames)) ? options.columns : 0;
}

// What to change when a sheet exceeds the texture limit: the --columns that keeps it
// within the limit both ways, or, when none does, the options that make it smaller.
std::string textureAdvice(const RenderOptions& options, int frames)
{
    const std::string limit = std::to_string(kTextureLimit) + " x " + std::to_string(kTextureLimit) + " pixels";
    if (const int columns = columnsThatFit(options, frames)) {
        RenderOptions wrapped = options;
        wrapped.columns = columns;
        return "--columns " + std::to_string(columns) + " keeps it within " + limit + " (" + Layout(wrapped, frames).size()
            + ")";
    }
    std::string advice = "no --columns keeps it within " + limit + "; render ";
    if (options.variants.size() > 1)
        advice += "one variant (--variant), ";
    advice += "fewer frames (--rows)";
    RenderOptions smaller = options;
    // Scales are tried downwards, so the first that fits is the largest one. At scale 1 the loop
    // does not run and the advice ends with the rows.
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
std::string shortAnimations(const RenderedSheet& sheet, const RenderOptions& options)
{
    std::vector<std::string> names; // in sheet order
    std::map<std::string, std::pair<int, int>> counts; // composed, all
    for (const SheetFrame& frame : sheet.frames) {
        const std::string name = animationKey(frame, options);
        auto& count = counts[name];
        // The first frame of an animation puts its name into `names`, since the map alone would
        // give the animations in alphabetical order. Failed frames raise only the second number,
        // so an animation that lost all 8 frames is listed as "0 of 8".
        if (count.second++ == 0)
            names.push_back(name);
        count.first += frame.composed ? 1 : 0;
    }
    std::string text;
    for (const std::string& name : names) {
        const auto& count = counts[name];
        if (count.first < count.second)
            text += (text.empty() ? "" : ", ") + core::escapeControls(name) + " (" + std::to_string(count.first) + " of "
                + std::to_string(count.second) + " frames)";
    }
    return text;
}

// The puppy's anchor point in the frame's cell: the middle of its bottom edge, as the
// composition places it; the middle of the base line when the puppy cannot be read (a
// layer of the item alone does not need it).
void setPivot(SheetFrame& frame, const core::FrameSheet& frames, core::Variant variant, const RenderOptions& options)
{
    if (options.jsonPath.empty() && options.phaserPath.empty())
        return; // no file names it: the puppy is not read again
    int x = kPreviewWidth / 2;
    int y = kPreviewHeight - 40;
    try {
        const core::PlacedPuppy puppy = frames.placedPuppy(frame.name, variant, options.tint);
        x = puppy.x + puppy.bitmap.width() / 2; // placed: its left and top in the preview
        y = puppy.y + puppy.bitmap.height();
    } catch (const core::Failure&) {
    }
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

RenderedSheet renderSheet(const RenderOptions& options, std::ostream& errors, const FrameSink& sink, bool withImage)
{
    RenderedSheet sheet;
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    const ItemRows chosen = listItemRows("render", options.itemFolder, options.firstRow, options.lastRow);
    const std::vector<std::string>& files = chosen.files;
    const int first = chosen.first;
    sheet.rowsRendered = chosen.last - first + 1;
    const Layout layout(options, sheet.rowsRendered);
    const int variants = int(options.variants.size());
    if (layout.width > kPngLimit || layout.height > kPngLimit)
        throw UsageError("render", "the sheet would be " + layout.size() + "; a PNG file is written up to "
                                       + std::to_string(kPngLimit)
                                       + " pixels wide and high: wrap the frames with --columns N, or lower --scale");
    if (layout.width * layout.height > 2'000'000'000LL / 4)
        throw UsageError("render", "the sheet of " + std::to_string(sheet.rowsRendered * variants) + " frames at scale "
                                       + std::to_string(options.scale) + " (" + layout.size() + ") is too large");
    if (withImage && options.warnSheetSize && !fitsTexture(layout))
        errors << help::kProgram << ": warning: the sheet is " << layout.size() << ", more than the "
               << kTextureLimit << " many engines load as one texture; "
               << textureAdvice(options, sheet.rowsRendered) << "\n";
    std::optional<SheetCanvas> canvas;
    if (withImage)
        canvas.emplace(int(layout.width), int(layout.height), options.transparent);
    const core::TColor background = options.transparent ? core::clWhite : options.background;

    // Each anchor list is read once; the lookups follow the editor's rules.
    const core::FrameSheet frames(itemFolder, options.puppiesFolder);

    Progress progress("render", sheet.rowsRendered * variants);
    core::Bitmap preview(kPreviewWidth, kPreviewHeight, background);
    // A colourway's colours that a frame's table cannot hold: the frames, by colour wanted and drawn.
    std::map<std::pair<core::TColor, core::TColor>, std::vector<std::string>> nearest;
    for (int v = 0; v < variants; ++v) {
        const core::Variant variant = options.variants[std::size_t(v)] == 'f' ? core::Variant::Female : core::Variant::Male;
        for (int c = 0; c < sheet.rowsRendered; ++c) {
            SheetFrame frame{core::namePart(files[std::size_t(first - 1 + c)]), v, c, layout.x(c), layout.y(v, c), false};
            std::string reading; // the file a failure is reported for
            try {
                core::ColourwayResult colours;
                frames.compose(preview, frame.name, variant, background, options.tint, options.colours, colours, &reading,
                               options.layer);
                for (const auto& pair : colours.nearest) {
                    std::vector<std::string>& named = nearest[pair];
                    if (std::find(named.begin(), named.end(), frame.name) == named.end())
                        named.push_back(frame.name);
                }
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
                errors << help::kProgram << ": " << core::escapeControls(reading) << ": "
                       << core::escapeControls(failure.what()) << " (frame " << core::escapeControls(frame.name)
                       << ", " << core::variantFolderName(variant) << ")\n";
                ++sheet.failures;
                if (canvas)
                    canvas->clear(frame.x, frame.y, layout.cellWidth, layout.cellHeight);
            }
            sheet.frames.push_back(frame);
            progress.step(v * sheet.rowsRendered + c + 1);
        }
    }
    for (const auto& [pair, names] : nearest) {
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : ", ") + core::escapeControls(name);
        errors << help::kProgram << ": warning: " << core::escapeControls(itemFolder) << " in the colourway "
               << options.colourway << ": " << core::hexColorText(pair.first) << " is no colour of the table of "
               << list << "; drawn as its nearest entry " << core::hexColorText(pair.second) << "\n";
    }
    if (canvas)
        sheet.image = canvas->take();
    return sheet;
}

// A column is kept when at least one variant was composed; if 'f' failed and 'm' did not, it still
// gives a GIF frame. Only columns where every variant failed drop out of the animation.
std::vector<int> animatedColumns(const RenderedSheet& sheet)
{
    std::vector<bool> composed(std::size_t(sheet.rowsRendered), false);
    for (const SheetFrame& frame : sheet.frames)
        composed[std::size_t(frame.column)] = composed[std::size_t(frame.column)] || frame.composed;
    std::vector<int> columns;
    for (int c = 0; c < sheet.rowsRendered; ++c) {
        if (composed[std::size_t(c)])
            columns.push_back(c);
    }
    return columns;
}

// Needs a sheet rendered with its image. A variant whose frame failed is skipped and keeps the
// background filled in first, so the GIF's frames all have the same size.
QImage animationFrame(const RenderedSheet& sheet, const RenderOptions& options, int column)
{
    const int w = kPreviewWidth * options.scale;
    const int h = kPreviewHeight * options.scale;
    QImage image(w * int(options.variants.size()), h, options.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    image.fill(options.transparent ? qRgba(0, 0, 0, 0) : toQRgb(options.background));
    for (const SheetFrame& frame : sheet.frames) {
        if (frame.column != column || !frame.composed)
            continue;
        // The sheet may be 8-bit, so the cell is brought to the target's 32-bit format before its
        // bytes are copied. With cells 100 pixels wide, variant 1 starts 1 * 100 * 4 = 400 bytes
        // into each line.
        const QImage cell = sheet.image.copy(frame.x, frame.y, w, h).convertToFormat(image.format());
        if (cell.isNull())
            throw std::bad_alloc();
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y) + std::size_t(frame.variant) * w * 4, cell.constScanLine(y), std::size_t(w) * 4);
    }
    return image;
}

// Lists what a render may read, not what it does read: all bitmaps of the item folder, whatever
// rows were chosen, and for each of them the puppy bitmap of the same name, without checking that
// it exists.
std::vector<std::string> renderInputs(const RenderOptions& options)
{
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    std::vector<std::string> files;
    core::FindFiles(itemFolder, "*.bmp", files);
    std::vector<std::string> inputs{itemFolder + "liste.txt"};
    for (char variant : options.variants)
        inputs.push_back(folderOfVariant(options, variant) + "liste.txt");
    for (const std::string& file : files) {
        inputs.push_back(file);
        for (char variant : options.variants)
            inputs.push_back(folderOfVariant(options, variant) + core::namePart(file));
    }
    return inputs;
}

namespace {

// The PNG file of a sheet; false (and a message) when it cannot be encoded.
bool encodePng(const QImage& image, const std::string& path, std::string& png, std::ostream& errors)
{
    try {
        png = duringStep("writing the sheet as PNG", [&] { return sheet::encodePng(image); });
        return true;
    } catch (const std::runtime_error& failure) {
        if (dynamic_cast<const OutOfMemory*>(&failure))
            throw;
        errors << help::kProgram << ": cannot write " << path << ": " << failure.what() << "\n";
        return false;
    }
}

// Encodes a GIF of `count` frames; false (and a message) when that fails.
bool encodeGifFile(int count, const std::function<QImage(int)>& frameAt, const std::vector<int>& delays,
                   const RenderOptions& options, const std::string& what, std::vector<unsigned char>& gif,
                   std::ostream& errors)
{
    std::vector<int> quantised;
    try {
        Progress progress("gif", count);
        gif = duringStep("encoding the GIF", [&] {
            return sheet::encodeGif(count, frameAt, delays, options.transparent, quantised,
                             [&progress](int done) { progress.step(done); });
        });
    } catch (const std::runtime_error& failure) {
        errors << help::kProgram << ": " << failure.what() << "\n";
        return false;
    }
    for (int frame : quantised)
        errors << help::kProgram << ": warning: " << what << "frame " << frame + 1
               << " has more than 256 colours; its colours were reduced\n";
    return true;
}

} // namespace

void encodeAnimationGifs(RenderedSheet& sheet, const RenderOptions& options, std::ostream& errors)
{
    std::vector<RenderedSheet> held; // the clips point into it while they are encoded
    held.push_back(std::move(sheet));
    std::vector<std::pair<std::string, std::string>> gifs;
    bool failed = false;
    for (const AnimationClip& clip : animationClips(held, options)) {
        const std::vector<int> delays(clip.frames.size(), delayOf(options, animationOf(clip.frames[0]->name)));
        std::vector<unsigned char> gif;
        if (!encodeGifFile(
                int(clip.frames.size()), [&](int k) { return clipFrame(clip, options, k); }, delays, options,
                core::namePart(clipPath(options.gifFolder, clip)) + " ", gif, errors)) {
            failed = true;
            break;
        }
        gifs.emplace_back(clip.name, std::string(gif.begin(), gif.end()));
    }
    sheet = std::move(held.front());
    sheet.gifs = std::move(gifs);
    sheet.gifsFailed = failed;
}

namespace {

// A --delay NAME=MS that names no animation of the items is most likely mistyped.
void warnUnknownDelays(const std::vector<RenderedSheet>& items, const RenderOptions& options, std::ostream& errors)
{
    // Names are taken from failed frames too, so a delay is not called unknown merely because its
    // animation could not be composed.
    std::set<std::string> names;
    for (const RenderedSheet& item : items) {
        for (const SheetFrame& frame : item.frames)
            names.insert(animationOf(frame.name));
    }
    for (const auto& delay : options.animationDelays) {
        if (names.count(delay.first) == 0)
            errors << help::kProgram << ": warning: --delay " << delay.first << "=" << delay.second
                   << " names no animation of the rendered frames\n";
    }
}

} // namespace

int runRender(const RenderOptions& given, std::ostream& errors, core::StagedFiles::RenameHook renameHook,
              RenderSummary* summary)
{
    const RenderOptions options = withPackItems(given, errors);
    RenderSummary unused;
    RenderSummary& done = summary ? *summary : unused;
    done = RenderSummary();
    done.inputFolders = {folderOfVariant(options, 'f'), folderOfVariant(options, 'm')};
    for (const std::string& folder : itemFoldersOf(options))
        done.inputFolders.push_back(core::WithBackslash(folder));
    std::vector<Output> outputs;
    if (!options.sheetPath.empty())
        outputs.push_back({"--sheet", options.sheetPath});
    if (!options.jsonPath.empty())
        outputs.push_back({"--json", options.jsonPath});
    if (!options.gifPath.empty())
        outputs.push_back({"--gif", options.gifPath});
    addEngineOutputs(options, outputs);
    std::vector<std::string> inputs;
    std::vector<std::string> artwork{folderOfVariant(options, 'f'), folderOfVariant(options, 'm')};
    for (const std::string& folder : itemFoldersOf(options)) {
        RenderOptions item = options;
        item.itemFolder = folder;
        const std::vector<std::string> read = renderInputs(item);
        inputs.insert(inputs.end(), read.begin(), read.end());
        artwork.push_back(core::WithBackslash(folder));
    }
    // The record of the outputs, beside the first of them.
    const std::string recordPath = recordPathFor(!options.sheetPath.empty() ? options.sheetPath
                                                 : !options.gifPath.empty() ? options.gifPath
                                                                            : options.gifFolder);
    outputs.push_back({"the record of the outputs", recordPath});
    checkOutputs("render", outputs, inputs, artwork);

    // No output, nor an entry of the build cache, lands on the figure's or the items' artwork.
    core::ProtectedFiles protection = core::ProtectedFiles::puppiesOf(options.puppiesFolder);
    for (std::size_t k = 2; k < artwork.size(); ++k)
        protection.add(artwork[k], core::ArtworkOwner::Item);

    std::vector<AtlasCell> cells;
    // Items whose files and options did not change come from the build cache beside the record.
    const BuildCache cache(core::folderPart(recordPath) + ".zarvel-cache/", protection);
    CacheUse use;
    use.inOrder = unitKeys(options, options.packs(), !options.gifPath.empty());
    use.keys.insert(use.inOrder.begin(), use.inOrder.end());
    // Nothing changed since the run before, whose outputs are all as it wrote them: nothing
    // is composed or written. (Its layout is the one this run would keep, every cell being
    // unchanged.)
    const std::optional<OutputRecord> previous = readOutputRecord(recordPath);
    const std::string runKey = runKeyOf(options, use, recordPath);
    // (Pages it kept for readers of the run before are removed by a run that writes.)
    if (previous && previous->runKey == runKey && previous->kept.empty() && recordedFilesIntact(*previous, recordPath)) {
        done.items = use.inOrder.size();
        cache.keepOnly(use.keys);
        return 0;
    }
    const std::vector<RenderedSheet> items = duringStep("composing the sheet", [&] {
        return renderItems(options, errors, options.packs() ? &cells : nullptr, !options.gifPath.empty(), &cache, &use);
    });
    done.items = items.size();
    done.composed = use.composed;
    int failures = 0;
    std::size_t frames = 0;
    std::string shortOnes;
    for (const RenderedSheet& item : items) {
        failures += item.failures;
        frames += item.frames.size();
        const std::string more = item.failures > 0 ? shortAnimations(item, options) : std::string();
        shortOnes += (shortOnes.empty() || more.empty() ? "" : ", ") + more;
    }
    if (failures > 0 && !options.keepGoing) {
        errors << help::kProgram << ": " << failures << " of " << frames
               << " frames failed: no output was written (--keep-going writes the others)\n";
        return 1;
    }
    if (failures > 0)
        errors << help::kProgram << ": " << failures << " of " << frames
               << " frames failed and were left out; short animations: " << shortOnes << "\n";
    warnUnknownDelays(items, options, errors);
    // Packed pages keep the layout of the run before (by its record) unless --repack.
    sheet::Layout layout;
    if (options.packs() && !options.repack && previous)
        layout = layoutFromJson(previous->layout, options);
    // Without a record (a fresh checkout, a cleaned build folder), the previous JSON's.
    if (options.packs() && !options.repack && !previous)
        layout = layoutFromPreviousJson(cells, options, errors);
    std::vector<RenderedSheet> pages = duringStep("packing the frames", [&] {
        if (!options.packs())
            return stackSheets(items, options);
        if (!layout.cells.empty() && keepsAnyCell(layout, cells)) {
            sheet::Layout previous = std::move(layout);
            return stablePages(cells, previous, options, layout);
        }
        std::vector<RenderedSheet> packed = packPages(cells, options);
        layout = layoutOfPages(packed, cells, options);
        return packed;
    });
    cells.clear();
    const int pageCount = int(pages.size());
    // A page's tags count frames over all pages; by name, a page's keys do not count so.
    if (pageCount > 1 && !options.jsonPath.empty() && options.frameNames == FrameNames::Path)
        errors << help::kProgram << ": warning: the frame tags of the " << pageCount
               << " pages count frames by number while the keys are names: importers that play the tags "
                  "find no frames (--frame-names index keys them by number)\n";
    // Each item's animations were encoded as it was composed.
    std::vector<std::pair<std::string, const std::string*>> clips; // path, bytes
    for (const RenderedSheet& item : items) {
        if (item.gifsFailed)
            return 1;
        for (const auto& [name, bytes] : item.gifs)
            clips.emplace_back(clipPath(options.gifFolder, AnimationClip{name, nullptr, {}}), &bytes);
    }

    // The files of several pages and per-animation GIFs are known now: checked again, all
    // of them, before any is written.
    if (pageCount > 1 || !clips.empty()) {
        outputs.clear();
        for (int p = 0; p < pageCount && !options.sheetPath.empty(); ++p) {
            outputs.push_back({"--sheet", pagePath(options.sheetPath, p, pageCount)});
            if (!options.jsonPath.empty())
                outputs.push_back({"--json", pagePath(options.jsonPath, p, pageCount)});
        }
        if (!options.gifPath.empty())
            outputs.push_back({"--gif", options.gifPath});
        addEngineOutputs(options, outputs);
        for (const auto& clip : clips)
            outputs.push_back({"--gif-per-animation", clip.first});
        outputs.push_back({"the record of the outputs", recordPath});
        checkOutputs("render", outputs, inputs, artwork);
    }

    OutputFiles files(errors, protection);
    files.setRenameHook(std::move(renameHook));
    // The sheet of a single item was warned about with its layout's advice; a sheet of
    // several items, or a page, is warned about as written.
    if (!stagePages(pages, options, PageNames(previous, recordPath), items.size() > 1 || options.packs(),
                    [&](const QImage& image, const std::string& path, std::string& png) {
                        return encodePng(image, path, png, errors);
                    },
                    files, errors))
        return 1;
    pages.clear();

    if (!options.gifPath.empty()) {
        // Every row of every item in turn, the variants side by side.
        std::vector<std::pair<const RenderedSheet*, int>> rows;
        std::vector<int> delays;
        for (const RenderedSheet& item : items) {
            for (int column : animatedColumns(item)) {
                rows.emplace_back(&item, column);
                const auto frame = std::find_if(item.frames.begin(), item.frames.end(),
                                                [&](const SheetFrame& f) { return f.column == column; });
                delays.push_back(delayOf(options, animationOf(frame->name)));
            }
        }
        std::vector<unsigned char> gif;
        if (!encodeGifFile(
                int(rows.size()),
                [&](int k) { return animationFrame(*rows[std::size_t(k)].first, options, rows[std::size_t(k)].second); },
                delays, options, "GIF ", gif, errors)
            || !files.stage(options.gifPath, reinterpret_cast<const char*>(gif.data()), gif.size()))
            return 1;
    }
    for (const auto& [path, bytes] : clips)
        if (!files.stage(path, bytes->data(), bytes->size()))
            return 1;
    if (!files.stageRecord(recordPath, options.packs() ? layoutJson(layout, options) : nlohmann::json(),
                           failures == 0 ? runKey : std::string()))
        return 1;
    if (!files.commit())
        return 1;
    done.written = true;
    cache.keepOnly(use.keys);
    return failures == 0 ? 0 : 1;
}

} // namespace zarvel::cli
