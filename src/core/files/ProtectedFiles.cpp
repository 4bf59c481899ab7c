/*
 * Decides whether writing to a path would change protected artwork, comparing files and folders by
 * device and inode rather than by spelling. ProtectedFiles just collects folder paths; an
 * ArtworkGuard built from it looks up their identities once, and refuse turns a hit from reached
 * into an exception. reached first tests the folder the write would land in, then, for a file with
 * several hard links, searches a map that artwork fills on first use.
 */
#include "core/files/ProtectedFiles.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "core/frame/Variant.h"

#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

// A bare file name has an empty folder part, and the system calls fail on an empty path, so the
// current folder is named instead.
std::string folderOrCurrent(const std::string& path)
{
    const std::string folder = folderPart(path);
    return folder.empty() ? "./" : folder;
}

// The real path of the path's folder followed by its name; made absolute only when the
// folder cannot be found.
std::string realPlace(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(folderOrCurrent(path).c_str(), real) != nullptr ? WithBackslash(real) + namePart(path)
                                                                      : absolutePath(path);
}

} // namespace

// stat follows links, so a link to a file gets that file's identity. On any failure, a dangling
// link included, place is filled instead and device and inode stay 0.
FileIdentity::FileIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        exists = true;
        device = info.st_dev;
        inode = info.st_ino;
        mode = info.st_mode;
        return;
    }
    place = realPlace(path);
}

bool FileIdentity::sameAs(const FileIdentity& other) const
{
    if (exists || other.exists)
        return exists == other.exists && device == other.device && inode == other.inode;
    return place == other.place;
}

std::string landingPlace(std::string path)
{
    // The bound ends the walk when links point at each other in a loop.
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        // readlink fails on anything but a link, which ends the walk; a full buffer may hold a cut
        // target, so it is not followed.
        if (length <= 0 || std::size_t(length) >= sizeof target)
            break;
        const std::string link(target, std::size_t(length));
        // A relative target counts from the link's own folder: a/x.bmp pointing to ../b/y.bmp
        // becomes a/../b/y.bmp, which realPlace then resolves.
        path = link[0] == '/' ? link : folderPart(path) + link;
    }
    return realPlace(path);
}

bool isArtworkName(const std::string& name)
{
    return name == "liste.txt" || matchesMask(name, "*.bmp");
}

ProtectedFiles ProtectedFiles::puppiesOf(const std::string& puppiesFolder)
{
    ProtectedFiles files;
    files.add(puppyFolderOf(puppiesFolder, Variant::Female), ArtworkOwner::Puppy);
    files.add(puppyFolderOf(puppiesFolder, Variant::Male), ArtworkOwner::Puppy);
    return files;
}

ProtectedFiles& ProtectedFiles::add(const std::string& folder, ArtworkOwner owner)
{
    m_folders.push_back({WithBackslash(folder), owner});
    return *this;
}

ArtworkGuard::ArtworkGuard(const ProtectedFiles& files)
{
    for (const ProtectedFiles::Folder& folder : files.folders()) {
        struct stat info {};
        if (::stat(folderOrCurrent(folder.path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue; // a folder that is not there holds nothing a write could reach through it
        m_folders.push_back({folder.path, folder.owner, info.st_dev, info.st_ino});
    }
}

const ArtworkGuard::Artwork& ArtworkGuard::artwork() const
{
    if (m_artwork)
        return *m_artwork;
    // Set before the reading, so even an empty map counts as read and the folders are listed once
    // per guard.
    m_artwork.emplace();
    for (std::size_t k = 0; k < m_folders.size(); ++k) {
        DIR* dir = ::opendir(folderOrCurrent(m_folders[k].path).c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (!isArtworkName(entry->d_name))
                continue;
            const std::string path = m_folders[k].path + entry->d_name;
            const FileIdentity identity(path);
            // emplace keeps the first path when two artwork names share an inode; the index k
            // leads back to the folder's owner.
            if (identity.exists)
                m_artwork->emplace(std::make_pair(identity.device, identity.inode), std::make_pair(path, k));
        }
        ::closedir(dir);
    }
    return *m_artwork;
}

std::optional<ArtworkGuard::Reached> ArtworkGuard::reached(const std::string& path) const
{
    if (m_folders.empty())
        return std::nullopt;
    const std::string place = landingPlace(path);
    const std::string name = namePart(place);
    struct stat landing {};
    if (isArtworkName(name) && ::stat(folderOrCurrent(place).c_str(), &landing) == 0) {
        for (const Found& folder : m_folders) {
            if (folder.device == landing.st_dev && folder.inode == landing.st_ino)
                return Reached{folder.path + name, folder.owner};
        }
    }
    // Reached by another name: a hard link. A file with one name lies in the folder its
    // landing place names, which was looked at above.
    struct stat written {};
    if (::stat(path.c_str(), &written) != 0 || written.st_nlink < 2)
        return std::nullopt;
    const Artwork& files = artwork();
    const auto hit = files.find({written.st_dev, written.st_ino});
    if (hit == files.end())
        return std::nullopt;
    return Reached{hit->second.first, m_folders[hit->second.second].owner};
}

void ArtworkGuard::refuse(const std::string& path) const
{
    if (const std::optional<Reached> hit = reached(path))
        throw failures::artworkNotWritten(path, hit->artwork, hit->owner == ArtworkOwner::Puppy);
}

bool ArtworkGuard::isPuppyFolder(const std::string& folder) const
{
    struct stat info {};
    // The added separator makes folderOrCurrent keep the whole path; without it x/puppy_f would be
    // cut to x/ and the parent compared.
    if (::stat(folderOrCurrent(WithBackslash(folder)).c_str(), &info) != 0)
        return false;
    for (const Found& found : m_folders) {
        if (found.owner == ArtworkOwner::Puppy && found.device == info.st_dev && found.inode == info.st_ino)
            return true;
    }
    return false;
}

} // namespace zarvel::core
