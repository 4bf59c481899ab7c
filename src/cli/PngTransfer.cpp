#include "cli/PngTransfer.h"

#include "cli/ItemRows.h"
#include "cli/Options.h"
#include "cli/OutputFiles.h"
#include "core/Bmp.h"
#include "core/ImageConvert.h"
#include "core/PTools.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include "cli/PngEncoder.h"

#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace zarvel::cli {

namespace {

std::string stemOf(const std::string& path)
{
    const std::string name = core::namePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

QByteArray pngOf(const core::Bitmap& bitmap)
{
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    core::exportPixels(bitmap, {0, 0, bitmap.width(), bitmap.height()}, reinterpret_cast<std::uint32_t*>(image.bits()),
                       std::size_t(image.bytesPerLine()) / 4);
    const std::string png = encodePng(image);
    return QByteArray(png.data(), qsizetype(png.size()));
}

} // namespace

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& errors)
{
    const ItemRows chosen = listItemRows("export", options.itemFolder, options.firstRow, options.lastRow);
    const std::vector<std::string>& files = chosen.files;
    const int first = chosen.first;
    const int last = chosen.last;
    const std::string outFolder = core::WithBackslash(options.outFolder);
    if (!exists(outFolder) && ::mkdir(options.outFolder.c_str(), 0777) != 0)
        throw std::runtime_error("cannot make the folder '" + options.outFolder + "': " + std::strerror(errno));
    std::vector<std::string> targets;
    for (int row = first; row <= last; ++row) {
        const std::string target = outFolder + stemOf(files[std::size_t(row - 1)]) + ".png";
        if (!options.force && exists(target))
            throw std::runtime_error("'" + target + "' exists; nothing was written (--force replaces it)");
        targets.push_back(target);
    }
    std::vector<Output> outputs;
    for (const std::string& target : targets)
        outputs.push_back({"OUTDIR", target});
    checkOutputs("export", outputs, std::vector<std::string>(files.begin() + (first - 1), files.begin() + last));
    OutputFiles staged(errors);
    for (int row = first; row <= last; ++row) {
        const core::Bitmap bitmap = core::readBmpFile(files[std::size_t(row - 1)]);
        const QByteArray png = pngOf(bitmap);
        if (!staged.stage(targets[std::size_t(row - first)], png.constData(), std::size_t(png.size())))
            return 1;
    }
    if (!staged.commit())
        return 1;
    out << targets.size() << (targets.size() == 1 ? " frame" : " frames") << " written to " << options.outFolder << "\n";
    return 0;
}

int runImport(const ImportOptions& options, std::ostream& out, std::ostream& errors)
{
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    std::vector<std::string> bitmaps;
    core::FindFiles(itemFolder, "*.bmp", bitmaps);
    // The folder's bitmaps by their lowered stem, as the item list matches file names.
    std::map<std::string, std::string> byStem;
    for (const std::string& path : bitmaps)
        byStem.emplace(lowered(stemOf(path)), path);
    std::optional<core::PixelFormat> folderFormat;

    OutputFiles staged(errors);
    std::map<std::string, std::string> seen;
    bool refused = false;
    int written = 0;
    int unchanged = 0;
    for (const std::string& file : options.files) {
        const std::string stem = stemOf(file);
        if (!seen.emplace(lowered(stem), file).second)
            throw UsageError("import", "'" + file + "' and '" + seen[lowered(stem)] + "' go into the same bitmap");
        QImageReader reader(QString::fromLocal8Bit(file.c_str()));
        QImage image = reader.read();
        if (image.isNull())
            throw std::runtime_error("cannot read '" + file + "': " + reader.errorString().toStdString());
        image = image.convertToFormat(QImage::Format_ARGB32);
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
        const std::size_t stride = std::size_t(image.bytesPerLine()) / 4;

        const auto found = byStem.find(lowered(stem));
        const std::string target = found != byStem.end() ? found->second : itemFolder + stem + ".bmp";
        core::ConversionReport report;
        std::optional<core::Bitmap> result;
        if (found != byStem.end()) {
            core::Bitmap bitmap = core::readBmpFile(target);
            if (bitmap.width() == image.width() && bitmap.height() == image.height()) {
                if (core::convertInto(bitmap, pixels, stride, report) > 0)
                    result = std::move(bitmap);
            } else {
                result = core::convertImage(pixels, image.width(), image.height(), stride, bitmap.format(), report);
            }
        } else {
            if (!folderFormat) {
                core::PixelFormat format;
                format.bitsPerPixel = 24;
                folderFormat = bitmaps.empty() ? format : core::readBmpFile(bitmaps[0]).format();
            }
            result = core::convertImage(pixels, image.width(), image.height(), stride, *folderFormat, report);
        }
        const std::string note = core::describeConversion(report);
        if (!note.empty())
            errors << file << ": " << note << "\n";
        if (report.changedPixels > 0 && options.strict)
            refused = true;
        if (!result) {
            ++unchanged;
            continue;
        }
        const std::vector<std::uint8_t> bytes = core::encodeBmp(*result);
        if (!staged.stage(target, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
            return 1;
        ++written;
    }
    if (refused) {
        errors << "--strict: colours the bitmaps' tables cannot hold; nothing was written\n";
        return 1;
    }
    if (!staged.commit())
        return 1;
    out << written << (written == 1 ? " bitmap" : " bitmaps") << " written, " << unchanged << " already as the image\n";
    return 0;
}

} // namespace zarvel::cli
