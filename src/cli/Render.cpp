#include "cli/Render.h"

#include "cli/GifWriter.h"
#include "cli/HelpText.h"
#include "cli/Json.h"
#include "cli/Progress.h"
#include "core/AnchorList.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/Frame.h"
#include "core/PTools.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>
#include <functional>
#include <optional>

namespace zarvel::cli {

namespace {

using core::kPreviewHeight;
using core::kPreviewWidth;

QRgb toQRgb(core::TColor c)
{
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}

std::string folderOfVariant(const RenderOptions& options, char variant)
{
    return options.puppiesFolder + (variant == 'f' ? "puppy_f/" : "puppy_m/");
}

std::string frameName(const std::string& file)
{
    const std::size_t n = file.size();
    if (n > 4 && file[n - 4] == '.' && (file.compare(n - 3, 3, "bmp") == 0 || file.compare(n - 3, 3, "BMP") == 0))
        return file.substr(0, n - 4);
    return file;
}

// Copies a composed preview into its sheet cell, enlarged `scale` times.
void copyToCell(const core::Bitmap& preview, QImage& sheet, int left, int top, int scale)
{
    std::vector<core::TColor> row(kPreviewWidth);
    for (int y = 0; y < kPreviewHeight; ++y) {
        preview.readRow(y, row.data());
        QRgb* out = reinterpret_cast<QRgb*>(sheet.scanLine(top + y * scale)) + left;
        for (int x = 0; x < kPreviewWidth; ++x) {
            const QRgb c = toQRgb(row[std::size_t(x)]);
            for (int k = 0; k < scale; ++k)
                *out++ = c;
        }
        for (int k = 1; k < scale; ++k)
            std::memcpy(sheet.scanLine(top + y * scale + k) + left * 4, sheet.scanLine(top + y * scale) + left * 4,
                        std::size_t(kPreviewWidth) * std::size_t(scale) * 4);
    }
}

void clearCell(QImage& sheet, int left, int top, int width, int height)
{
    for (int y = top; y < top + height; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(sheet.scanLine(y)) + left, width, QRgb(0));
}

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
        throw UsageError("render", "no bitmaps (*.bmp) in the item folder '" + options.itemFolder + "'");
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
    sheet.image = QImage(int(sheetWidth), cellHeight * variants, QImage::Format_RGB32);
    if (sheet.image.isNull())
        throw std::bad_alloc();

    // Each anchor list is read once; the lookups follow the editor's rules.
    std::optional<core::AnchorList> itemList;
    std::string itemListFailure;
    try {
        itemList = core::AnchorList::read(itemFolder);
    } catch (const core::Failure& failure) {
        itemListFailure = failure.what();
    }

    Progress progress("render", sheet.columns * variants);
    core::Bitmap preview(kPreviewWidth, kPreviewHeight, options.background);
    for (int v = 0; v < variants; ++v) {
        const std::string puppyFolder = folderOfVariant(options, options.variants[std::size_t(v)]);
        std::optional<core::AnchorList> puppyList;
        std::string puppyListFailure;
        try {
            puppyList = core::AnchorList::read(puppyFolder);
        } catch (const core::Failure& failure) {
            puppyListFailure = failure.what();
        }
        for (int c = 0; c < sheet.columns; ++c) {
            SheetFrame frame{core::namePart(files[std::size_t(first - 1 + c)]), v, c, false};
            try {
                // The editor reads the item list before the puppy list.
                if (!itemList)
                    throw core::Failure(itemListFailure);
                if (!puppyList)
                    throw core::Failure(puppyListFailure);
                const core::FrameAnchorReader anchors(*itemList, *puppyList);
                core::PlacedFrame placed = core::readFrame(anchors, itemFolder, puppyFolder, frame.name);
                core::composeFrame(preview, placed, options.background, options.tint);
                copyToCell(preview, sheet.image, c * cellWidth, v * cellHeight, options.scale);
                frame.composed = true;
            } catch (const core::Failure& failure) {
                errors << help::kProgram << ": " << frame.name << " (puppy_" << options.variants[std::size_t(v)]
                       << "): " << failure.what() << "\n";
                if (sheet.failures++ == 0)
                    sheet.image = sheet.image.convertToFormat(QImage::Format_ARGB32);
                clearCell(sheet.image, c * cellWidth, v * cellHeight, cellWidth, cellHeight);
            }
            sheet.frames.push_back(frame);
            progress.step(v * sheet.columns + c + 1);
        }
    }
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

std::vector<QImage> animationFrames(const RenderedSheet& sheet, const RenderOptions& options)
{
    const int w = kPreviewWidth * options.scale;
    const int h = kPreviewHeight * options.scale;
    const int variants = int(options.variants.size());
    std::vector<QImage> frames;
    for (int c = 0; c < sheet.columns; ++c) {
        bool any = false;
        for (const SheetFrame& frame : sheet.frames)
            any = any || (frame.column == c && frame.composed);
        if (!any)
            continue;
        QImage image(w * variants, h, QImage::Format_RGB32);
        image.fill(toQRgb(options.background));
        for (const SheetFrame& frame : sheet.frames) {
            if (frame.column != c || !frame.composed)
                continue;
            for (int y = 0; y < h; ++y) {
                const QRgb* in = reinterpret_cast<const QRgb*>(sheet.image.constScanLine(frame.variant * h + y)) + c * w;
                QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y)) + frame.variant * w;
                for (int x = 0; x < w; ++x)
                    out[x] = in[x] | 0xFF000000u;
            }
        }
        frames.push_back(std::move(image));
    }
    return frames;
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
            gif = encodeGif(animationFrames(sheet, options), options.delayMs, quantised);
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
