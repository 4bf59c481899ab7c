/*
 * Builds a blank item to match the puppy frames and puts it on disk. makeNewItem works out every
 * file in memory: a white bitmap for each frame name found in either puppy variant, then the
 * anchor list liste.txt. Size, pixel format and centres can be taken from the same frame of a
 * model folder. writeNewItem takes those files in a separate step, so a failure while building
 * leaves the disk untouched. It refuses to replace existing files and, when a write fails, takes
 * back what it had created.
 */
#include "core/NewItem.h"

#include "core/AnchorList.h"
#include "core/Bmp.h"
#include "core/Failure.h"
#include "core/PTools.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// lstat does not follow links, so a dangling link counts as existing. Creating a file with O_EXCL
// would fail on it as well.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The bitmap of a frame in a folder, when the folder has one that is not empty (a 0-byte
// file has no size or format to take after).
std::optional<Bitmap> frameIn(const std::string& folder, const std::string& name)
{
    // Folder and name are joined as they are, so the folder must end in '/'. An empty folder means
    // there is none to look in.
    if (folder.empty() || !isRegularFile(folder + name))
        return std::nullopt;
    Bitmap bitmap = readBmpFile(folder + name);
    if (bitmap.isEmpty())
        return std::nullopt;
    return bitmap;
}

// A depth of 0 means the model's format, or 24 bits without a model. A requested depth of 8 takes
// the model's palette only if the model has 8 bits too.
PixelFormat formatOf(const NewItemRequest& request, const std::optional<Bitmap>& like)
{
    PixelFormat format;
    if (request.bitsPerPixel == 0 && like)
        return like->format();
    format.bitsPerPixel = request.bitsPerPixel == 0 ? 24 : request.bitsPerPixel;
    if (format.bitsPerPixel == 8)
        format.palette = like && like->format().bitsPerPixel == 8 ? like->format().palette : defaultPalette();
    return format;
}

// The folders of `folder` that do not exist yet, outermost first.
std::vector<std::string> missingFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string path = folder;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // For "/a/b/c/" with only "/a" present this collects "/a/b/c" and "/a/b", turned round below
    // because mkdir needs the parent first. A relative path ends at its first part.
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

// Creates a file that must not exist yet with the bytes; false with errno set on failure.
bool writeExclusive(const NewItemFile& file)
{
    // O_EXCL makes the check and the creation one step: a file that appeared since the caller's
    // own check fails with EEXIST and keeps its bytes.
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        const ssize_t n = ::write(fd, file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The caller reads errno, which close and unlink may change, so it is kept and put
            // back.
            const int err = errno;
            ::close(fd);
            ::unlink(file.path.c_str());
            errno = err;
            return false;
        }
        // write may take fewer bytes than asked; the next round continues after them.
        done += std::size_t(n);
    }
    // Some write errors only show at close, so a failing close counts as a failed write and the
    // file goes.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(file.path.c_str());
        errno = err;
        return false;
    }
    return true;
}

} // namespace

std::vector<TColor> defaultPalette()
{
    // White is index 0 and black index 1. The 6 * 6 * 6 cube holds both again, so skipping them
    // adds 214 colours and makes 216.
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
    // The 40 places left are filled with greys 8, 14 and so on up to 242, which still fits a byte.
    for (int level = 8; palette.size() < 256; level += 6)
        palette.push_back(rgb(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
    return palette;
}

std::vector<std::string> puppyFrameNames(const std::string& puppiesFolder)
{
    std::vector<std::string> names;
    for (const char* variant : {"puppy_f/", "puppy_m/"}) {
        std::vector<std::string> files;
        FindFiles(puppiesFolder + variant, "*.bmp", files);
        for (const std::string& file : files)
            names.push_back(namePart(file));
    }
    // std::unique drops only neighbours, so a frame both variants have must be brought together by
    // the sort first.
    std::sort(names.begin(), names.end(), naturalLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<NewItemFile> makeNewItem(const NewItemRequest& request)
{
    const std::vector<std::string> names = puppyFrameNames(request.puppiesFolder);
    if (names.empty())
        throw Failure("no puppy frames (*.bmp) in " + request.puppiesFolder + "puppy_f/ or " + request.puppiesFolder
                      + "puppy_m/");
    std::optional<AnchorList> likeList;
    if (!request.likeFolder.empty())
        likeList = AnchorList::read(request.likeFolder);

    const std::string folder = WithBackslash(request.folder);
    std::vector<NewItemFile> files;
    std::string list;
    for (const std::string& name : names) {
        const std::optional<Bitmap> like = frameIn(request.likeFolder, name);
        int width = request.width;
        int height = request.height;
        // Width 0 asks for a size to be found, whatever the height says: from the model's frame,
        // then puppy_f, then puppy_m. A 0-byte bitmap is passed over at each stage.
        if (width == 0 && like) {
            width = like->width();
            height = like->height();
        } else if (width == 0) {
            std::optional<Bitmap> puppy = frameIn(request.puppiesFolder + "puppy_f/", name);
            if (!puppy)
                puppy = frameIn(request.puppiesFolder + "puppy_m/", name);
            if (!puppy)
                throw Failure("the puppy frames " + name + " are empty: no size to take after; give one with --size");
            width = puppy->width();
            height = puppy->height();
        }
        Bitmap blank(width, height, formatOf(request, like));
        blank.fillRect(0, 0, width, height, clWhite);
        files.push_back({folder + name, encodeBmp(blank)});

        const int x = likeList ? likeList->center(name, Axis::X) : 0;
        const int y = likeList ? likeList->center(name, Axis::Y) : 0;
        // Each frame's block is three lines: its key, CenterX and CenterY. Without a model list
        // both centres are 0.
        list += frameKey(name) + "\r\nCenterX: " + std::to_string(x) + "\r\nCenterY: " + std::to_string(y) + "\r\n";
    }
    files.push_back({folder + "liste.txt", std::vector<std::uint8_t>(list.begin(), list.end())});
    return files;
}

void writeNewItem(const std::vector<NewItemFile>& files, const std::string& folder)
{
    // With a trailing slash, stat on a plain file would fail and the test below would miss it. A
    // lone "/" is kept.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();
    struct stat info {};
    if (::stat(bare.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        throw failures::cannotCreateFile(bare, ENOTDIR);
    // All paths are checked before anything is created, so one existing file stops the run with
    // the disk unchanged.
    for (const NewItemFile& file : files) {
        if (exists(file.path))
            throw failures::cannotCreateFile(file.path, EEXIST);
    }

    // This must be worked out before the first mkdir, because undo removes the folders in this
    // list.
    const std::vector<std::string> folders = missingFolders(folder);
    std::vector<std::string> made;
    // Always throws. Files go before folders, and inner folders before outer ones, since rmdir
    // removes only empty folders. The error is passed by value because these calls may change
    // errno.
    const auto undo = [&](const std::string& path, int err) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::unlink(it->c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            ::rmdir(it->c_str());
        throw failures::cannotCreateFile(path, err);
    };
    for (const std::string& path : folders) {
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            undo(path, errno);
    }
    for (const NewItemFile& file : files) {
        if (!writeExclusive(file))
            undo(file.path, errno);
        // Noted only after success: writeExclusive removes its own partial file, and a path that
        // failed with EEXIST must not be unlinked by undo.
        made.push_back(file.path);
    }
}

} // namespace zarvel::core
