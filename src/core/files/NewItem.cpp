/*
 * Builds a new item folder from the names of the puppies' frames. makeNewItem() settles each
 * frame's size, format and anchors from the request, the model or the puppy frame, and hands the
 * encoded files to a sink, so it writes nothing itself. writeNewItem() supplies a sink that stages
 * the files: it first makes sure that none of the names is taken, then creates the missing
 * folders, stages everything and commits at the end. An exception after the checks removes the
 * folders again.
 */
#include "core/files/NewItem.h"

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/operations/OperationFrames.h"
#include "core/files/PTools.h"
#include "core/frame/Variant.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

// stat follows links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// lstat looks at the name itself: a link that leads nowhere still counts as existing, so its name
// is not free for a new file.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The bitmap of a frame in a folder, when the folder has one that is not empty (a 0-byte
// file has no size or format to take after).
std::optional<Bitmap> frameIn(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !isRegularFile(folder + name))
        return std::nullopt;
    Bitmap bitmap = readBmpFile(folder + name);
    if (bitmap.isEmpty())
        return std::nullopt;
    return bitmap;
}

PixelFormat formatOf(const NewItemRequest& request, const std::optional<Bitmap>& like)
{
    PixelFormat format;
    // With no depth asked for, the model frame's whole format is taken, its palette included.
    if (request.bitsPerPixel == 0 && like)
        return like->format();
    format.bitsPerPixel = request.bitsPerPixel == 0 ? 24 : request.bitsPerPixel;
    // The model's palette serves only if the model has 8 bits too; an 8-bit item after a 24-bit
    // model gets the default one.
    if (format.bitsPerPixel == 8)
        format.palette = like && like->format().bitsPerPixel == 8 ? like->format().palette : defaultPalette();
    return format;
}

// The folders of `folder` that do not exist yet, outermost first.
std::vector<std::string> missingFolders(const std::string& folder)
{
    // For "a/b/c/" where only "a" exists, the walk upwards collects "a/b/c" and "a/b", and the
    // reversal gives "a/b", "a/b/c": the order in which mkdir can make them.
    std::vector<std::string> missing;
    std::string path = folder;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    while (!path.empty() && !exists(path)) {
        missing.push_back(path);
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            break;
        path.erase(slash);
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

} // namespace

std::vector<TColor> defaultPalette()
{
    // White and black lead the palette, so the cube below leaves them out: 2 + 216 - 2 = 216
    // entries. Steps of 51 take each channel from 0 to 255.
    std::vector<TColor> palette = {clWhite, clBlack};
    for (int b = 0; b < 6; ++b) {
        for (int g = 0; g < 6; ++g) {
            for (int r = 0; r < 6; ++r) {
                const TColor cube = rgb(std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51));
                if (cube != clWhite && cube != clBlack)
                    palette.push_back(cube);
            }
        }
    }
    // The 40 entries left are greys from 8 to 8 + 39 * 6 = 242. None of them repeats a grey of the
    // cube (51, 102, 153, 204).
    for (int level = 8; palette.size() < 256; level += 6)
        palette.push_back(rgb(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
    return palette;
}

std::vector<std::string> puppyFrameNames(const std::string& puppiesFolder)
{
    std::vector<std::string> names;
    for (const Variant variant : {Variant::Female, Variant::Male}) {
        std::vector<std::string> files;
        FindFiles(puppyFolderOf(puppiesFolder, variant), "*.bmp", files);
        for (const std::string& file : files)
            names.push_back(namePart(file));
    }
    // Sorting puts a name that both variants have next to itself, which std::unique needs to drop
    // the repeat.
    std::sort(names.begin(), names.end(), naturalLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The limit itself is allowed: 16384 passes and 16385 fails. A size of 0 (not given) passes too,
// so makeNewItem() checks again once a frame's size is settled.
void checkNewItemSize(int width, int height)
{
    if (width > kNewItemMaxSide || height > kNewItemMaxSide)
        throw Failure("the size " + std::to_string(width) + "x" + std::to_string(height)
                      + " is too large: a new item's bitmaps are at most " + std::to_string(kNewItemMaxSide)
                      + " pixels per side");
}

std::size_t makeNewItem(const NewItemRequest& request, const NewItemSink& take)
{
    checkNewItemSize(request.width, request.height);
    const std::vector<std::string> names = puppyFrameNames(request.puppiesFolder);
    if (names.empty())
        throw Failure("no puppy frames (*.bmp) in " + puppyFolderOf(request.puppiesFolder, Variant::Female) + " or "
                      + puppyFolderOf(request.puppiesFolder, Variant::Male));
    std::optional<AnchorList> likeList;
    if (!request.likeFolder.empty())
        likeList = AnchorList::read(request.likeFolder);

    // Without a model each item covers its puppy frame: the puppies' lists place it.
    std::optional<AnchorList> puppyLists[2];
    if (!likeList) {
        // Index 0 is the female's list and 1 the male's, as `puppyVariant` below counts them. A
        // variant without a list leaves its entry empty, and its frames are placed with centers of
        // 0.
        for (int v = 0; v < 2; ++v) {
            const std::string puppyFolder = puppyFolderOf(request.puppiesFolder, v == 0 ? Variant::Female : Variant::Male);
            if (exists(puppyFolder + "liste.txt"))
                puppyLists[v] = AnchorList::read(puppyFolder);
        }
    }

    const std::string folder = WithBackslash(request.folder);
    std::string list;
    for (const std::string& name : names) {
        const std::optional<Bitmap> like = frameIn(request.likeFolder, name);
        int width = request.width;
        int height = request.height;
        // The puppy frame the item covers: the female's, else the male's.
        std::optional<Bitmap> puppy;
        int puppyVariant = 0;
        // The puppy frame is read even when the request gives a size, because without a model it
        // also decides the anchors.
        if (!like) {
            puppy = frameIn(puppyFolderOf(request.puppiesFolder, Variant::Female), name);
            if (!puppy) {
                puppy = frameIn(puppyFolderOf(request.puppiesFolder, Variant::Male), name);
                puppyVariant = 1;
            }
        }
        // Width alone tells whether a size was given, as height is 0 whenever width is. A frame
        // the model lacks, or has as a 0-byte file, takes the puppy's size.
        if (width == 0 && like) {
            width = like->width();
            height = like->height();
        } else if (width == 0) {
            if (!puppy)
                throw Failure("the puppy frames " + name + " are empty: no size to take after; give one with --size");
            width = puppy->width();
            height = puppy->height();
        }
        checkNewItemSize(width, height);
        {
            Bitmap blank(width, height, formatOf(request, like));
            blank.fillRect(0, 0, width, height, clWhite);
            const std::vector<std::uint8_t> bytes = encodeBmp(blank);
            // Frees the pixels before the sink runs, so that they are not held in memory beside
            // the encoded bytes.
            blank = Bitmap();
            take(folder + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }

        // With a model its list decides the anchors, even for a frame whose bitmap the model
        // lacks.
        AnchorCenters centers{likeList ? likeList->center(name, Axis::X) : 0,
                              likeList ? likeList->center(name, Axis::Y) : 0};
        if (!likeList && puppy) {
            // Its left and top edges on the puppy frame's: of the puppy's size, its anchors.
            const AnchorList* puppyList = puppyLists[puppyVariant] ? &*puppyLists[puppyVariant] : nullptr;
            const int puppyLeft = placementLeft(puppy->width(), puppyList ? puppyList->center(name, Axis::X) : 0);
            const int puppyTop = placementTop(puppy->height(), puppyList ? puppyList->center(name, Axis::Y) : 0);
            // Works back from the puppy frame's left and top edges to the centers that put a
            // bitmap of this width and height there.
            centers = frameops::centersForPlace(width, height, puppyLeft, puppyTop);
        }
        for (const std::string& line : anchorBlockLines(name, centers))
            list += line + "\r\n";
    }
    // The list goes last because its text is complete only after the last frame; the returned
    // count leaves it out.
    take(folder + "liste.txt", list);
    return names.size();
}

std::size_t writeNewItem(const NewItemRequest& request, StagedFiles::RenameHook renameHook)
{
    const std::string folder = WithBackslash(request.folder);
    // The separators at the end are dropped because stat on "x/" fails when "x" is a plain file,
    // which would hide the very case tested here. The size test keeps "/" whole.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();
    struct stat info {};
    if (::stat(bare.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        throw failures::cannotCreateFile(bare, ENOTDIR);
    std::vector<std::string> names = puppyFrameNames(request.puppiesFolder);
    names.push_back("liste.txt");
    // All names are checked before the first folder is made, so a name that is taken ends the call
    // with the disk untouched.
    for (const std::string& name : names) {
        if (exists(folder + name))
            throw failures::cannotCreateFile(folder + name, EEXIST);
    }

    // Must be worked out before the mkdir calls, as it is the record of which folders to remove
    // after a failure.
    const std::vector<std::string> folders = missingFolders(folder);
    // Goes from the innermost folder outwards, since rmdir removes only empty folders; one that
    // holds something stays.
    const auto removeFolders = [&folders] {
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            ::rmdir(it->c_str());
    };
    try {
        for (const std::string& path : folders) {
            // A folder that has come into being since the list was made is accepted.
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
                throw failures::cannotCreateFile(path, errno);
        }
        ProtectedFiles protection = ProtectedFiles::puppiesOf(request.puppiesFolder);
        if (!request.likeFolder.empty())
            protection.add(request.likeFolder, ArtworkOwner::Item);
        // Declared inside the try block, so it is destroyed before the handler below tries to
        // remove the folders.
        StagedFiles files(protection);
        files.setRenameHook(std::move(renameHook));
        const std::size_t bitmaps =
            makeNewItem(request, [&files](const std::string& path, std::string_view bytes) { files.stage(path, bytes); });
        files.commit();
        return bitmaps;
    } catch (...) {
        removeFolders();
        throw;
    }
}

} // namespace zarvel::core
