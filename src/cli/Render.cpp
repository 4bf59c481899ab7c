#include "cli/Render.h"

#include "cli/GifWriter.h"
#include "cli/HelpText.h"
#include "cli/Json.h"
#include "cli/Progress.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/FrameSheet.h"
#include "core/PTools.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>
#include <functional>
#include <unordered_map>

#include <sys/mman.h>

namespace zarvel::cli {

namespace {

using core::kPreviewHeight;
using core::kPreviewWidth;

QRgb toQRgb(core::TColor c)
{
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}

std::string frameName(const std::string& file)
{
    const std::size_t n = file.size();
    if (n > 4 && file[n - 4] == '.' && (file.compare(n - 3, 3, "bmp") == 0 || file.compare(n - 3, 3, "BMP") == 0))
        return file.substr(0, n - 4);
    return file;
}

// A sheet is tens of megabytes written once: large pages save most of the page faults.
void preferLargePages(QImage& image)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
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
    SheetCanvas(int width, int height) : m_image(width, height, QImage::Format_Indexed8)
    {
        if (m_image.isNull())
            throw std::bad_alloc();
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
            core::TColor last = row[0] ^ 1u;
            QRgb c = 0;
            int index = 0;
            for (int x = 0; x < kPreviewWidth; ++x) {
                if (row[std::size_t(x)] != last) { // runs of one colour are long
                    last = row[std::size_t(x)];
                    c = toQRgb(last);
                    index = indexed ? indexOf(c) : 0;
                }
                if (indexed) {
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
            for (int k = 1; k < scale; ++k)
                std::memcpy(m_image.scanLine(top + y * scale + k) + std::size_t(left) * bytes, line,
                            std::size_t(kPreviewWidth) * std::size_t(scale) * std::size_t(bytes));
        }
    }

    // Leaves a cell transparent.
    void clear(int left, int top, int width, int height)
    {
        if (m_image.format() == QImage::Format_RGB32)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32);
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

    QImage take()
    {
        if (m_image.format() == QImage::Format_Indexed8)
            m_image.setColorTable(m_table);
        return std::move(m_image);
    }

private:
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
        m_image.setColorTable(m_table);
        const bool transparent = m_index.count(qRgba(0, 0, 0, 0)) > 0;
        m_image = m_image.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (m_image.isNull())
            throw std::bad_alloc();
    }

    QImage m_image;
    QVector<QRgb> m_table;
    std::unordered_map<QRgb, int> m_index;
    QRgb m_lastColour = 1; // no colour of the table: every entry has an alpha of 0 or 255
    int m_lastIndex = 0;
};

// Writes through a temporary file beside the target that replaces it only when complete.
bool writeAtomically(const std::string& path, const std::function<bool(QSaveFile&)>& write, std::ostream& errors)
{
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        errors << help::kProgram << ": cannot write " << path << ": " << file.errorString().toStdString() << "\n";
        return false;
    }
    return true;
}

} // namespace

RenderedSheet renderSheet(const RenderOptions& options, std::ostream& errors)
{
    RenderedSheet sheet;
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    std::vector<std::string> files;
    core::FindFiles(itemFolder, "*.bmp", files);
    const int rows = int(files.size());
    const int first = options.firstRow;
    const int last = options.lastRow == 0 ? rows : options.lastRow;
    if (rows == 0)
        throw std::runtime_error("no bitmaps (*.bmp) in the item folder '" + options.itemFolder + "'");
    if (first > rows || last > rows)
        throw UsageError("render", "rows " + std::to_string(first) + ".." + std::to_string(last) + " of an item list of "
                                       + std::to_string(rows) + " rows");
    sheet.columns = last - first + 1;
    const int cellWidth = kPreviewWidth * options.scale;
    const int cellHeight = kPreviewHeight * options.scale;
    const int variants = int(options.variants.size());
    const long long sheetWidth = static_cast<long long>(cellWidth) * sheet.columns;
    if (sheetWidth > 2'000'000'000LL / 4 / cellHeight / variants)
        throw UsageError("render", "the sheet of " + std::to_string(sheet.columns) + " frames at scale "
                                       + std::to_string(options.scale) + " is too large");
    SheetCanvas canvas(int(sheetWidth), cellHeight * variants);

    // Each anchor list is read once; the lookups follow the editor's rules.
    const core::FrameSheet frames(itemFolder, options.puppiesFolder);

    Progress progress("render", sheet.columns * variants);
    core::Bitmap preview(kPreviewWidth, kPreviewHeight, options.background);
    for (int v = 0; v < variants; ++v) {
        const core::Variant variant = options.variants[std::size_t(v)] == 'f' ? core::Variant::Female : core::Variant::Male;
        for (int c = 0; c < sheet.columns; ++c) {
            SheetFrame frame{core::namePart(files[std::size_t(first - 1 + c)]), v, c, false};
            try {
                frames.compose(preview, frame.name, variant, options.background, options.tint);
                canvas.put(preview, c * cellWidth, v * cellHeight, options.scale);
                frame.composed = true;
            } catch (const core::Failure& failure) {
                errors << help::kProgram << ": " << frame.name << " (puppy_" << options.variants[std::size_t(v)]
                       << "): " << failure.what() << "\n";
                ++sheet.failures;
                canvas.clear(c * cellWidth, v * cellHeight, cellWidth, cellHeight);
            }
            sheet.frames.push_back(frame);
            progress.step(v * sheet.columns + c + 1);
        }
    }
    sheet.image = canvas.take();
    return sheet;
}

std::string sheetJson(const RenderedSheet& sheet, const RenderOptions& options, const std::string& imageName)
{
    const int w = kPreviewWidth * options.scale;
    const int h = kPreviewHeight * options.scale;
    std::string json = "{\n  \"frames\": {";
    bool firstFrame = true;
    for (const SheetFrame& frame : sheet.frames) {
        if (!frame.composed)
            continue;
        const std::string key = std::string(1, options.variants[std::size_t(frame.variant)]) + "/" + frameName(frame.name);
        json += firstFrame ? "\n    " : ",\n    ";
        firstFrame = false;
        const std::string size = "\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h);
        json += jsonString(key) + ": {\"frame\": {\"x\": " + std::to_string(frame.column * w) + ", \"y\": "
                + std::to_string(frame.variant * h) + ", " + size
                + "}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, " + size
                + "}, \"sourceSize\": {" + size + "}, \"duration\": " + std::to_string(options.delayMs) + "}";
    }
    json += "\n  },\n  \"meta\": {\n    \"app\": \"" + std::string(help::kProgram) + "\",\n    \"version\": \""
            + help::version().substr(help::version().rfind(' ') + 1, std::string::npos);
    json.pop_back(); // the version's line end
    json += "\",\n    \"image\": " + jsonString(imageName) + ",\n    \"format\": \"RGBA8888\",\n    \"size\": {\"w\": "
            + std::to_string(sheet.image.width()) + ", \"h\": " + std::to_string(sheet.image.height())
            + "},\n    \"scale\": \"1\",\n    \"frameTags\": [";
    for (std::size_t v = 0; v < options.variants.size(); ++v) {
        int from = -1;
        int to = -1;
        int index = 0;
        for (const SheetFrame& frame : sheet.frames) {
            if (!frame.composed)
                continue;
            if (frame.variant == int(v)) {
                from = from < 0 ? index : from;
                to = index;
            }
            ++index;
        }
        if (from < 0)
            continue;
        json += std::string(json.back() == '[' ? "\n      " : ",\n      ") + "{\"name\": \"puppy_" + options.variants[v]
                + "\", \"from\": " + std::to_string(from) + ", \"to\": " + std::to_string(to)
                + ", \"direction\": \"forward\"}";
    }
    json += json.back() == '[' ? "]\n  }\n}\n" : "\n    ]\n  }\n}\n";
    return json;
}

std::vector<int> animatedColumns(const RenderedSheet& sheet)
{
    std::vector<bool> composed(std::size_t(sheet.columns), false);
    for (const SheetFrame& frame : sheet.frames)
        composed[std::size_t(frame.column)] = composed[std::size_t(frame.column)] || frame.composed;
    std::vector<int> columns;
    for (int c = 0; c < sheet.columns; ++c) {
        if (composed[std::size_t(c)])
            columns.push_back(c);
    }
    return columns;
}

QImage animationFrame(const RenderedSheet& sheet, const RenderOptions& options, int column)
{
    const int w = kPreviewWidth * options.scale;
    const int h = kPreviewHeight * options.scale;
    QImage image(w * int(options.variants.size()), h, QImage::Format_RGB32);
    image.fill(toQRgb(options.background));
    for (const SheetFrame& frame : sheet.frames) {
        if (frame.column != column || !frame.composed)
            continue;
        const QImage cell = sheet.image.copy(column * w, frame.variant * h, w, h).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y) + std::size_t(frame.variant) * w * 4, cell.constScanLine(y), std::size_t(w) * 4);
    }
    return image;
}

int runRender(const RenderOptions& options, std::ostream& errors)
{
    RenderedSheet sheet = renderSheet(options, errors);
    bool ok = sheet.failures == 0;
    if (sheet.failures > 0)
        errors << help::kProgram << ": " << sheet.failures << " of " << sheet.frames.size()
               << " frames failed and were left out\n";

    ok = writeAtomically(options.sheetPath, [&sheet](QSaveFile& file) {
             QImageWriter writer(&file, "png");
             writer.setQuality(80); // zlib level 1: sheets are large and highly repetitive
             return writer.write(sheet.image);
         }, errors) && ok;

    if (!options.jsonPath.empty()) {
        const std::string json = sheetJson(sheet, options, core::namePart(options.sheetPath));
        ok = writeAtomically(options.jsonPath, [&json](QSaveFile& file) {
                 return file.write(json.data(), qint64(json.size())) == qint64(json.size());
             }, errors) && ok;
    }

    if (!options.gifPath.empty()) {
        std::vector<int> quantised;
        std::vector<unsigned char> gif;
        try {
            const std::vector<int> columns = animatedColumns(sheet);
            Progress progress("gif", int(columns.size()));
            gif = encodeGif(
                int(columns.size()),
                [&](int k) { return animationFrame(sheet, options, columns[std::size_t(k)]); },
                options.delayMs, quantised, [&progress](int done) { progress.step(done); });
        } catch (const std::runtime_error& failure) {
            errors << help::kProgram << ": " << failure.what() << "\n";
            return 1;
        }
        for (int frame : quantised)
            errors << help::kProgram << ": warning: GIF frame " << frame + 1
                   << " has more than 256 colours; its colours were reduced\n";
        ok = writeAtomically(options.gifPath, [&gif](QSaveFile& file) {
                 return file.write(reinterpret_cast<const char*>(gif.data()), qint64(gif.size())) == qint64(gif.size());
             }, errors) && ok;
    }
    return ok ? 0 : 1;
}

} // namespace zarvel::cli
