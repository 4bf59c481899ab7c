/*
 * Moves pictures between an item folder's bitmaps and PNG files, one way per run function. Both
 * work out every target, convert in memory and stage the results in an OutputFiles, and commit
 * just once at the end, so an early return or an exception leaves the targets as they were. Export
 * follows the rows of the item list, while import matches files to bitmaps by their stem without
 * regard to case. Export protects the item folder as well as the puppies; import protects the
 * puppies alone, because the item folder is where it writes.
 */
#include "cli/PngTransfer.h"

#include "cli/ItemRows.h"
#include "cli/Options.h"
#include "cli/OutputFiles.h"
#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/check/Finding.h"
#include "core/bmp/ImageConvert.h"
#include "core/files/PTools.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include "sheet/PngEncoder.h"

#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace zarvel::cli {

using sheet::encodePng;

namespace {

// Cuts at the last dot, so "hat.2.png" gives "hat.2"; a name without a dot is its own stem.
std::string stemOf(const std::string& path)
{
    const std::string name = core::namePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Changes A to Z alone, whatever the locale; bytes of other letters stay as they are, so names
// differing in the case of such letters do not match.
std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// lstat looks at the link itself, so a link that leads nowhere still counts as existing and is not
// replaced without force.
bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A bitmap of the item folder; its failure names the file.
core::Bitmap readBitmap(const std::string& path)
{
    try {
        return core::readBmpFile(path);
    } catch (const core::Failure& failure) {
        // The last words hold because both callers read their bitmaps before they commit.
        throw std::runtime_error(core::escapeControls(path) + ": " + failure.what() + "; nothing was written");
    }
}

// An image file, read by its bytes: a name that is not valid text in the locale reads as
// any other.
QImage readImage(const std::string& file)
{
    QImage image;
    QString why;
    try {
        const core::FileBytes bytes = core::readRegularFile(
            file, [](const std::string&, int) { return core::failures::streamReadError(); });
        // fromRawData does not copy, so bytes must outlive the reader; the whole decoding
        // therefore stays inside this block.
        QByteArray data = QByteArray::fromRawData(bytes.data.get(), qsizetype(bytes.size));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        image = reader.read();
        why = reader.errorString();
    } catch (const core::Failure& failure) {
        why = QString::fromStdString(failure.what());
    }
    // A file that cannot be read and one that cannot be decoded both end here with a null image,
    // and why tells which it was.
    if (image.isNull())
        throw std::runtime_error("cannot read '" + core::escapeControls(file) + "': " + why.toStdString());
    return image;
}

// The bitmap of the folder a PNG named `stem` goes into: the one of that name exactly, else
// the only one whose name differs from it in case alone. Null when there is none.
const std::string* bitmapFor(const std::string& file, const std::string& stem,
                             const std::map<std::string, std::vector<std::string>>& byStem)
{
    // The map's keys are lowered stems, so one entry holds all the bitmaps whose names differ in
    // case alone.
    const auto found = byStem.find(lowered(stem));
    if (found == byStem.end())
        return nullptr;
    const std::vector<std::string>& paths = found->second;
    // The exact name is tried first. With "Hat.bmp" and "hat.bmp" in the folder, "hat.png" goes to
    // "hat.bmp", but "HAT.png" fits neither exactly and fails below. The pointer returned leads
    // into byStem, which must stay unchanged while it is used.
    for (const std::string& path : paths) {
        if (stemOf(path) == stem)
            return &path;
    }
    if (paths.size() == 1)
        return &paths.front();
    std::vector<std::string> sorted;
    for (const std::string& path : paths)
        sorted.push_back(core::namePart(path));
    // Sorted so that the message does not depend on the order the folder was listed in. Three
    // names read "'a', 'b' and 'c'".
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (std::size_t k = 0; k < sorted.size(); ++k)
        names += std::string(k == 0 ? "" : k + 1 == sorted.size() ? " and " : ", ") + "'"
                 + core::escapeControls(sorted[k]) + "'";
    throw std::runtime_error("'" + core::escapeControls(file) + "' matches " + (sorted.size() == 2 ? "both " : "all of ")
                             + names + ", which differ only in case; nothing was written");
}

QByteArray pngOf(const core::Bitmap& bitmap)
{
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    // QImage reports a failed allocation by being null, not by throwing.
    if (image.isNull())
        throw std::bad_alloc();
    // The row length is passed in pixels, not bytes: an ARGB32 pixel takes 4 bytes, so a row of
    // 400 bytes is 100 pixels.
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
    // mkdir makes one level only, so the parent folder has to be there already.
    if (!exists(outFolder) && ::mkdir(options.outFolder.c_str(), 0777) != 0)
        throw std::runtime_error("cannot make the folder '" + options.outFolder + "': " + std::strerror(errno));
    std::vector<std::string> targets;
    for (int row = first; row <= last; ++row) {
        // Rows count from 1 and files from 0.
        const std::string target = outFolder + stemOf(files[std::size_t(row - 1)]) + ".png";
        // All targets are looked at before the first bitmap is read, so one existing file stops
        // the run early.
        if (!options.force && exists(target))
            throw std::runtime_error("'" + target + "' exists; nothing was written (--force replaces it)");
        targets.push_back(target);
    }
    std::vector<Output> outputs;
    for (const std::string& target : targets)
        outputs.push_back({"OUTDIR", target});
    const std::string itemFolder = core::WithBackslash(options.itemFolder);
    // The item folder is added here because an export's outputs must not land on the artwork it
    // reads from.
    const core::ProtectedFiles protection = core::ProtectedFiles::puppiesOf(options.puppiesFolder)
                                                .add(itemFolder, core::ArtworkOwner::Item);
    std::vector<std::string> artwork;
    for (const core::ProtectedFiles::Folder& folder : protection.folders())
        artwork.push_back(folder.path);
    // The inputs are the chosen rows alone: rows 3 to 5 are files[2] to files[4], as the end of
    // the range is not included.
    checkOutputs("export", outputs, std::vector<std::string>(files.begin() + (first - 1), files.begin() + last), artwork);
    OutputFiles staged(errors, protection);
    for (int row = first; row <= last; ++row) {
        const core::Bitmap bitmap = readBitmap(files[std::size_t(row - 1)]);
        const QByteArray png = pngOf(bitmap);
        // targets starts at the first chosen row, so with rows 3 to 5, row 3 is targets[0].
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
    const core::ProtectedFiles protection = core::ProtectedFiles::puppiesOf(options.puppiesFolder);
    // Checked before the folder is listed, so a puppy folder is refused whatever files were given.
    if (core::ArtworkGuard(protection).isPuppyFolder(itemFolder))
        throw core::failures::puppyFolderNotWritten(itemFolder);
    std::vector<std::string> bitmaps;
    core::FindFiles(itemFolder, "*.bmp", bitmaps);
    // The folder's bitmaps by their lowered stem, as the item list matches file names.
    std::map<std::string, std::vector<std::string>> byStem;
    for (const std::string& path : bitmaps)
        byStem[lowered(stemOf(path))].push_back(path);
    // Worked out when the first new bitmap needs it and then kept, so a run that only updates
    // bitmaps does not read one for its format.
    std::optional<core::PixelFormat> folderFormat;

    OutputFiles staged(errors, protection);
    std::map<std::string, std::string> seen;
    bool refused = false;
    int written = 0;
    int unchanged = 0;
    for (const std::string& file : options.files) {
        const std::string stem = stemOf(file);
        const std::string* const found = bitmapFor(file, stem, byStem);
        // A new bitmap keeps the PNG's own spelling; only the comparison below uses lowered names.
        const std::string target = found ? *found : itemFolder + stem + ".bmp";
        // Two files into one bitmap, or into two new ones the item list could not tell apart.
        const std::string into = found ? target : lowered(target);
        // emplace leaves the earlier entry in place, so seen[into] still names the first file.
        // "Hat.png" and "hat.png" clash when neither has a bitmap, but may each go into an
        // existing bitmap of exactly that name.
        if (!seen.emplace(into, file).second)
            throw UsageError("import", "'" + file + "' and '" + seen[into] + "' go into the same bitmap");
        QImage image = readImage(file);
        // One known layout, 32 bits a pixel with plain alpha, whatever the PNG held. pixels points
        // into image, so image must not change until the conversion is done.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
        const std::size_t stride = std::size_t(image.bytesPerLine()) / 4;

        core::ConversionReport report;
        std::optional<core::Bitmap> result;
        if (found) {
            core::Bitmap bitmap = readBitmap(target);
            if (bitmap.width() == image.width() && bitmap.height() == image.height()) {
                // With equal sizes the image is put into the existing bitmap, and the result says
                // whether that altered anything. At 0, result stays empty and the file is counted
                // as unchanged.
                if (core::convertInto(bitmap, pixels, stride, report) > 0)
                    result = std::move(bitmap);
            } else {
                // Another size cannot be put in place, so a new bitmap is made in the old one's
                // format and is written in any case.
                result = core::convertImage(pixels, image.width(), image.height(), stride, bitmap.format(), report);
            }
        } else {
            if (!folderFormat) {
                core::PixelFormat format;
                format.bitsPerPixel = 24;
                // bitmaps comes from the folder as it was at the start, so new bitmaps staged in
                // this run do not affect the format.
                folderFormat = bitmaps.empty() ? format : readBitmap(bitmaps[0]).format();
            }
            result = core::convertImage(pixels, image.width(), image.height(), stride, *folderFormat, report);
        }
        const std::string note = core::describeConversion(report);
        if (!note.empty())
            errors << file << ": " << note << "\n";
        // The loop goes on after a refusal, so that one run reports the colours of all the files
        // and not just the first. This counts even for a bitmap that needs no writing.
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
    // Has to come before the commit: by now other files may be staged, and returning here leaves
    // them uncommitted.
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
