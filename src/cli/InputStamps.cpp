/*
 * Keeps file hashes between runs in a binary store: a magic line, then for each file its path,
 * hash and five 64-bit numbers. The constructor reads the store into the shards, hashOf answers
 * from them or reads the file, and save writes back the entries this run asked about. The
 * constructor and save must agree on the order of the fields.
 */
#include "cli/InputStamps.h"

#include "cli/CacheFile.h"

#include "core/files/ContentHash.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace zarvel::cli {

namespace {

// A store that does not begin with this is ignored, so a change to the record layout needs a new
// text here, or old records would be read as new ones.
constexpr const char* kMagic = "zarvel-stamps-1\n";

// Eight bytes in the machine's own byte order, as getNumber copies them back.
void putNumber(std::string& out, std::int64_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }

bool getNumber(std::string_view& in, std::int64_t& value)
{
    if (in.size() < sizeof value)
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

// The length is checked against the bytes left before any are taken, so a damaged length cannot
// lead past the end. Having a length, a path may hold any byte, even a newline.
bool getText(std::string_view& in, std::string& text)
{
    std::int64_t size = 0;
    if (!getNumber(in, size) || size < 0 || std::uint64_t(size) > in.size())
        return false;
    text.assign(in.data(), std::size_t(size));
    in.remove_prefix(std::size_t(size));
    return true;
}

void putText(std::string& out, const std::string& text)
{
    putNumber(out, std::int64_t(text.size()));
    out += text;
}

} // namespace

std::string contentOf(const std::string& path)
{
    try {
        return core::contentHash(core::readRegularFile(path, core::failures::cannotOpenFile).view());
    } catch (const core::Failure&) {
        return "(none)";
    }
}

InputStamps::InputStamps(std::string path) : m_path(std::move(path))
{
    const std::optional<std::string> bytes = readCacheFile(m_path);
    const std::size_t magic = std::strlen(kMagic);
    if (!bytes || bytes->compare(0, magic, kMagic) != 0)
        return;
    // Taken over the magic and the body together, as save compares it with the hash of the same
    // whole.
    m_read = core::contentHash(*bytes);
    std::string_view body = std::string_view(*bytes).substr(magic);
    // Collected first and put in the shards only after the last record was read: a store broken
    // halfway leaves no entries instead of some.
    std::vector<std::pair<std::string, std::pair<core::FileStamp, std::string>>> entries;
    while (!body.empty()) {
        std::string path;
        std::string hash;
        core::FileStamp stamp;
        std::int64_t device = 0;
        std::int64_t inode = 0;
        // Not in the store, since save writes only stamps of files that exist.
        stamp.exists = true;
        if (!getText(body, path) || !getText(body, hash) || !getNumber(body, device) || !getNumber(body, inode)
            || !getNumber(body, stamp.size) || !getNumber(body, stamp.modifiedSeconds)
            || !getNumber(body, stamp.modifiedNanoseconds))
            return;
        stamp.device = std::uint64_t(device);
        stamp.inode = std::uint64_t(inode);
        entries.push_back({std::move(path), {stamp, std::move(hash)}});
    }
    // Filled in place because the atomics make an Entry impossible to copy or move.
    for (auto& [path, recorded] : entries) {
        Entry& entry = shardOf(path).entries[path];
        entry.stamp = recorded.first;
        entry.hash = std::move(recorded.second);
    }
}

InputStamps::Shard& InputStamps::shardOf(const std::string& path)
{
    return m_shards[std::hash<std::string>{}(path) % kShards];
}

std::string InputStamps::hashOf(const std::string& path)
{
    Shard& shard = shardOf(path);
    {
        // A file already hashed in this run is answered here without even asking the file system
        // for its stamp.
        const std::shared_lock<std::shared_mutex> lock(shard.mutex);
        const auto found = shard.entries.find(path);
        if (found != shard.entries.end() && found->second.hashed)
            return found->second.hash;
    }
    const core::FileStamp before = core::fileStamp(path);
    {
        const std::shared_lock<std::shared_mutex> lock(shard.mutex);
        const auto found = shard.entries.find(path);
        // (A stamp is recorded only when not recent: one equal to it is no more recent.)
        if (found != shard.entries.end() && (found->second.hashed || (before.exists && found->second.stamp == before))) {
            // These two may be set under the shared lock because they are atomic; hash and stamp
            // change only under the unique lock below.
            found->second.asked = true;
            found->second.hashed = true;
            return found->second.hash;
        }
    }
    // No lock is held while reading, so slow files do not hold up others. Two threads may hash one
    // new file at the same time, and each then records its result.
    const std::string hash = contentOf(path);
    // Kept only when the file did not change while it was read, and was not written lately.
    const core::FileStamp after = core::fileStamp(path);
    // Otherwise the stamp is left empty: the hash still serves this run, but save leaves the entry
    // out and the next run reads the file again.
    const core::FileStamp kept = after.exists && after == before && !after.recent ? after : core::FileStamp();
    const std::unique_lock<std::shared_mutex> lock(shard.mutex);
    Entry& entry = shard.entries[path];
    if (entry.hash != hash || !(entry.stamp == kept)) // FileStamp() == FileStamp(): nothing to keep
        m_changed = true;
    entry.asked = true;
    entry.hashed = true;
    entry.hash = hash;
    entry.stamp = kept;
    return hash;
}

// Call this once no thread is in hashOf any more: the entries are read through pointers after each
// shard's lock is released.
void InputStamps::save(const core::ProtectedFiles& protection) const
{
    // In the order of the paths, whatever the parts.
    std::map<std::string, const Entry*> all;
    for (const Shard& shard : m_shards) {
        const std::shared_lock<std::shared_mutex> lock(shard.mutex);
        for (const auto& [path, entry] : shard.entries)
            all.emplace(path, &entry);
    }
    bool dropped = false;
    // An entry nobody asked about must go, which calls for a write even when no hash changed.
    for (const auto& [path, entry] : all)
        dropped = dropped || !entry->asked;
    if (m_path.empty() || (!m_changed && !dropped))
        return;
    std::string body;
    for (const auto& [path, pointer] : all) {
        const Entry& entry = *pointer;
        if (!entry.asked || !entry.stamp.exists)
            continue;
        putText(body, path);
        putText(body, entry.hash);
        putNumber(body, std::int64_t(entry.stamp.device));
        putNumber(body, std::int64_t(entry.stamp.inode));
        putNumber(body, entry.stamp.size);
        putNumber(body, entry.stamp.modifiedSeconds);
        putNumber(body, entry.stamp.modifiedNanoseconds);
    }
    const std::string bytes = kMagic + body;
    // Spares a rewrite with equal bytes, as when the only changes were to entries left out above.
    if (core::contentHash(bytes) != m_read)
        writeCacheFile(m_path, bytes, protection);
}

} // namespace zarvel::cli
