#pragma once

// The content hashes of a render's input files, kept from one run to the next in the build
// cache by each file's stamp (core::FileStamp: device, inode, size, modification time), so
// that a run whose inputs did not change reads none of them. A stamp is trusted only when the
// file was last written well before it was hashed (FileStamp::recent is false): a later
// write within the same tick of the file system's clock, at the same size, would leave the
// same stamp. The store is the program's own; one that cannot be read, or whose check value
// does not match (a write a crash cut short), is as if there were none, and every file is
// hashed again (CacheFile.h).

#include "core/files/FileStamp.h"
#include "core/files/ProtectedFiles.h"

#include <array>
#include <atomic>
#include <map>
#include <shared_mutex>
#include <string>

namespace zarvel::cli {

class InputStamps {
public:
    // An empty store (nothing kept).
    InputStamps() = default;
    // The store at `path` (a file of the build cache), read now.
    explicit InputStamps(std::string path);

    // The content hash of the file at `path` (contentOf below): the recorded one while its
    // stamp is the recorded one and not recent, else read and recorded again; a file read
    // once in a run is not read again in it. Safe to call from several threads.
    std::string hashOf(const std::string& path);

    // Writes the store when a hash was recorded since it was read, holding the files asked
    // about since (the others are dropped). A failure to is no failure of the run. No write
    // lands on the `protection`'s artwork.
    void save(const core::ProtectedFiles& protection) const;

private:
    struct Entry {
        core::FileStamp stamp;
        std::string hash;
        std::atomic<bool> asked{false}; // by this run: kept when the store is written
        std::atomic<bool> hashed{false}; // in this run: its hash holds for the rest of it
    };
    // The entries in parts by a hash of the path, each with a lock of its own: the threads
    // of a run ask for thousands of files at once.
    struct Shard {
        mutable std::shared_mutex mutex;
        std::map<std::string, Entry> entries;
    };
    static constexpr std::size_t kShards = 64;
    Shard& shardOf(const std::string& path);

    std::string m_path;
    std::array<Shard, kShards> m_shards;
    std::atomic<bool> m_changed{false};
    std::string m_read; // the hash of the store's bytes as read
};

// The bytes a file gives a key: the hash of its content, or a mark for a file that cannot
// be read (so that it appearing changes the key).
std::string contentOf(const std::string& path);

} // namespace zarvel::cli
