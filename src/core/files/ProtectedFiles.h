#pragma once

// Files no write may land on, whatever path or link leads there: the artwork (every "*.bmp",
// in any case, and liste.txt) of the puppy folders, and for commands whose outputs are not
// artwork (render, export) that of the run's item folders. Every writer stages its files
// through StagedFiles, which takes the protected files explicitly and refuses a target that
// reaches one of them, before anything of the set is written.
//
// A write reaches protected artwork when
// - the place it lands (the path's own links followed to their end, also a dangling last one,
//   then the real path of its folder) is a protected folder, by the folder's identity, and
//   its name is an artwork name, whether that file exists yet or not; or
// - the file the path names now (links followed) is a protected file, by device and inode:
//   a hard link, or a folder spelled or reached another way.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace zarvel::core {

// What a path names: the file it reaches when it exists (links followed), else its place (the
// real path of its folder followed by its name). A file that exists is never the one a
// missing path would make, so only two missing paths are compared by place.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    std::string place;

    explicit FileIdentity(const std::string& path);
    bool sameAs(const FileIdentity& other) const;
};

// Where a file written at `path` lands: the real path of its folder and its name, after
// following the path's own links to their end, also when the last one dangles.
std::string landingPlace(std::string path);

// A file name of an item's or a puppy's artwork: a bitmap (".bmp" in any case) or the
// anchor list.
bool isArtworkName(const std::string& name);

// Whose artwork a protected folder holds; it words the refusal.
enum class ArtworkOwner { Puppy, Item };

// The folders whose artwork is protected, as given; nothing is read until a guard is made
// of them (ArtworkGuard), so a set can be kept and used later (an undo step's plan).
class ProtectedFiles {
public:
    struct Folder {
        std::string path; // ends in the separator
        ArtworkOwner owner;
    };

    ProtectedFiles() = default; // protects nothing: for writers of the figure itself

    // puppy_f/ and puppy_m/ of the folder that holds them (ending in the separator).
    static ProtectedFiles puppiesOf(const std::string& puppiesFolder);

    ProtectedFiles& add(const std::string& folder, ArtworkOwner owner);
    const std::vector<Folder>& folders() const { return m_folders; }

private:
    std::vector<Folder> m_folders;
};

// The protected files as they are now: each folder found once (with its artwork files when
// a hard link asks for them). One guard serves one thread.
class ArtworkGuard {
public:
    explicit ArtworkGuard(const ProtectedFiles& files);

    struct Reached {
        std::string artwork; // the artwork, named through its protected folder as given
        ArtworkOwner owner;
    };
    // The protected artwork a write at `path` would land on, if any.
    std::optional<Reached> reached(const std::string& path) const;
    // Fails with failures::artworkNotWritten when a write at `path` would land on artwork.
    void refuse(const std::string& path) const;
    // Whether the folder is one of the puppy folders, however it is spelled or reached.
    bool isPuppyFolder(const std::string& folder) const;

private:
    struct Found {
        std::string path;
        ArtworkOwner owner;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Every artwork file of the folders by its identity: its path through its folder, and
    // the folder. Only a file with more than one name can be one of them under a name
    // outside their folders, so they are read the first time such a file is asked about.
    using Artwork = std::map<std::pair<dev_t, ino_t>, std::pair<std::string, std::size_t>>;
    const Artwork& artwork() const;

    std::vector<Found> m_folders;
    mutable std::optional<Artwork> m_artwork;
};

} // namespace zarvel::core
