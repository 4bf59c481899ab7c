/*
 * Compares an item's frames with an earlier or other state of them and reports the changes as text
 * and, on request, as one PNG. runDiff settles the outfit first, then turns `against` into a
 * folder, writing a commit's files to a scratch folder when no folder has that name. One list of
 * differences from core feeds both the printed lines and the picture. The scratch folder lives
 * until runDiff ends, and whether it was made also tells which folders must be protected when the
 * PNG is written.
 */
#include "cli/Diff.h"

#include "cli/Options.h"
#include "cli/OutfitLayer.h"
#include "core/frame/Composition.h"
#include "core/check/FrameDiff.h"
#include "core/files/GitFiles.h"
#include "core/files/PTools.h"
#include "core/files/ProtectedFiles.h"
#include "core/files/SafeFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace zarvel::cli {

namespace {

// stat follows symbolic links, so a link to a folder counts. A missing or unreachable path gives
// false, and runDiff then takes the text for a commit.
bool isFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // An empty TMPDIR counts as unset; used as it is, it would put the folder directly under
        // the root.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarvel-diff-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` then
        // holds the real name. When it fails, the constructor throws and the destructor never
        // runs, so nothing is removed.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
        m_path = pattern + "/";
    }
    ~ScratchFolder()
    {
        // The overload with an error code reports a failed removal there instead of throwing,
        // which a destructor must not do. A folder that cannot be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would hold the same path, and the first of the two to end would remove the folder
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

constexpr std::uint32_t kMark = 0xFFFF00FF; // magenta, opaque (QImage's 0xAARRGGBB)

// TColor has red in its lowest byte and blue in its third, QImage the reverse, so the two swap,
// green stays and full alpha is added: 0x0000A5FF becomes 0xFFFFA500.
std::uint32_t argbOf(core::TColor color)
{
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Draws a 161 x 121 picture at (left, top) of the image, `scale` pixels per pixel; the
// changed pixels in the mark colour when `changed` is given.
void drawCell(QImage& image, int left, int top, int scale, const core::Bitmap& picture,
              const std::vector<bool>* changed)
{
    // `changed` is read row by row, at y * width + x, so it needs an entry for each pixel of the
    // picture. Nothing is clipped: the scaled picture must fit into the image at (left, top). At
    // scale 2, pixel (3, 5) fills columns 6 and 7 of rows 10 and 11, counted from there.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool marked = changed && (*changed)[std::size_t(y) * std::size_t(picture.width()) + std::size_t(x)];
            const std::uint32_t colour = marked ? kMark : argbOf(picture.pixel(x, y));
            for (int dy = 0; dy < scale; ++dy) {
                // The cast holds only for an image of 32 bits a pixel, such as the Format_ARGB32
                // one that picturePng makes.
                auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(top + y * scale + dy));
                for (int dx = 0; dx < scale; ++dx)
                    row[left + x * scale + dx] = colour;
            }
        }
    }
}

// Lays out three cells a row with gaps between them. Cells of 161 x 121 at scale 2 take 322 x 242,
// so two differences give 3 * 322 + 8 = 974 by 2 * 242 + 4 = 488 pixels. The list must not be
// empty, since no rows would give a negative height.
std::string picturePng(const std::vector<core::FrameDifference>& differences, int scale)
{
    constexpr int kGap = 4;
    const int cellWidth = core::kPreviewWidth * scale;
    const int cellHeight = core::kPreviewHeight * scale;
    const int rows = int(differences.size());
    QImage image(3 * cellWidth + 2 * kGap, rows * cellHeight + (rows - 1) * kGap, QImage::Format_ARGB32);
    // QImage does not throw when it cannot allocate its pixels; it becomes a null image, which is
    // turned into an exception here.
    if (image.isNull())
        throw std::bad_alloc();
    image.fill(0xFF404040u);
    for (int row = 0; row < rows; ++row) {
        const core::FrameDifference& difference = differences[std::size_t(row)];
        const int top = row * (cellHeight + kGap);
        drawCell(image, 0, top, scale, difference.before, nullptr);
        drawCell(image, cellWidth + kGap, top, scale, difference.after, nullptr);
        drawCell(image, 2 * (cellWidth + kGap), top, scale, difference.after, &difference.changed);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // PNG is lossless, so the level affects size and time but not the pixels.
    writer.setCompression(9);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode a PNG: " + writer.errorString().toStdString());
    return std::string(png.constData(), std::size_t(png.size()));
}

// A frame present on both sides gets neither word, as in "NAME: 1 pixel changed"; a new one reads
// "NAME: added, 37 pixels changed". A failure text follows in brackets.
std::string differenceLine(const core::FrameDifference& difference)
{
    std::string line = difference.name + ": ";
    if (!difference.inBefore)
        line += "added, ";
    else if (!difference.inAfter)
        line += "removed, ";
    line += std::to_string(difference.changedPixels) + (difference.changedPixels == 1 ? " pixel" : " pixels")
            + " changed";
    if (!difference.failure.empty())
        line += " (" + difference.failure + ")";
    return line;
}

// The outfit `name` of the item's pack, as it wears its items, and the item's place in it.
std::pair<std::vector<core::DressedItem>, std::size_t> wornOutfit(const DiffOptions& options)
{
    const std::optional<std::string> folder = core::findPackFolder(options.itemFolder);
    if (!folder)
        throw UsageError("diff", "--outfit " + options.outfit + ": no pack file (" + core::kPackFileName
                                     + ") in or above '" + options.itemFolder + "'");
    const core::PackFile pack = core::readPackFile(*folder);
    const core::PackOutfit* outfit = pack.outfit(options.outfit);
    if (!outfit)
        throw UsageError("diff", "no outfit '" + options.outfit + "' in " + pack.path);
    // The outfits are compared by address, so both pointers must come from this one `pack`. The
    // index found is the item's place, which runDiff hands on to the comparison.
    for (const auto& [holding, index] : pack.outfitsOf(core::WithBackslash(options.itemFolder)))
        if (holding == outfit)
            return {dressedItems("diff", pack, *outfit), index};
    throw UsageError("diff", "'" + options.itemFolder + "' is no item of the outfit '" + outfit->name + "'");
}

} // namespace

int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& errors)
{
    (void)errors;
    std::pair<std::vector<core::DressedItem>, std::size_t> outfit;
    // Done before any scratch folder is made, so a wrong outfit fails early. Without --outfit the
    // list stays empty, and the loop over it further down adds nothing.
    if (!options.outfit.empty())
        outfit = wornOutfit(options);
    // Declared outside the block that fills it, so that the commit's files last through the
    // comparison and are removed on every way out, exceptions included.
    std::optional<ScratchFolder> scratch;
    std::string before = options.against;
    if (!isFolder(options.against)) {
        scratch.emplace();
        core::writeFolderAtCommit(options.itemFolder, options.against, scratch->path());
        before = scratch->path();
    }
    const std::vector<core::FrameDifference> differences =
        options.outfit.empty()
            ? core::diffItemFolders(before, options.itemFolder, options.puppiesFolder, options.variant, core::clWhite,
                                    core::clOrange)
            : core::diffItemFoldersOnOutfit(before, options.itemFolder, outfit.first, outfit.second,
                                            options.puppiesFolder, options.variant, core::clWhite, core::clOrange);
    for (const core::FrameDifference& difference : differences)
        out << differenceLine(difference) << "\n";
    if (differences.empty())
        out << "no frame changed against '" << options.against << "'\n";
    else
        out << differences.size() << (differences.size() == 1 ? " frame" : " frames") << " changed against '"
            << options.against << "'\n";
    // Without differences no picture is made, which also keeps picturePng from an empty list; a
    // file already at that path stays as it is.
    if (!options.png.empty() && !differences.empty()) {
        // Collects the artwork that writeFileSafely is told of, so that a mistyped --png path is
        // checked against the very files being compared.
        core::ProtectedFiles artwork = core::ProtectedFiles::puppiesOf(options.puppiesFolder);
        artwork.add(core::WithBackslash(options.itemFolder), core::ArtworkOwner::Item);
        // No scratch folder means that `against` is a folder of the user's own, so its files join
        // the list; the scratch copy is temporary and needs no entry.
        if (!scratch)
            artwork.add(core::WithBackslash(options.against), core::ArtworkOwner::Item);
        for (const core::DressedItem& item : outfit.first)
            artwork.add(core::WithBackslash(item.folder), core::ArtworkOwner::Item);
        core::writeFileSafely(options.png, picturePng(differences, options.scale), artwork);
        out << options.png << ": written\n";
    }
    return differences.empty() ? 0 : 1;
}

} // namespace zarvel::cli
