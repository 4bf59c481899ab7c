#include "cli/InputStamps.h"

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

constexpr const char* kMagic = "zarvel-stamps-1\n";

void putNumber(std::string& out, std::int64_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }

bool getNumber(std::string_view& in, std::int64_t& value)
{
    if (in.size() < sizeof value)
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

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
    std::string bytes;
    try {
        bytes = std::string(core::readRegularFile(m_path, core::failures::cannotOpenFile).view());
    } catch (const core::Failure&) {
        return;
    }
    m_read = core::contentHash(bytes);
    // The body, then the hash of the body.
    const std::size_t magic = std::strlen(kMagic);
    const std::size_t check = core::contentHash(std::string_view()).size();
    if (bytes.size() < magic + check || bytes.compare(0, magic, kMagic) != 0)
        return;
    const std::string_view all(bytes);
    std::string_view body = all.substr(magic, all.size() - magic - check);
    if (core::contentHash(body) != all.substr(all.size() - check))
        return;
    std::map<std::string, Entry> entries;
    while (!body.empty()) {
        std::string path;
        std::string hash;
        core::FileStamp stamp;
        std::int64_t device = 0;
        std::int64_t inode = 0;
        stamp.exists = true;
        if (!getText(body, path) || !getText(body, hash) || !getNumber(body, device) || !getNumber(body, inode)
            || !getNumber(body, stamp.size) || !getNumber(body, stamp.modifiedSeconds)
            || !getNumber(body, stamp.modifiedNanoseconds))
            return;
        stamp.device = std::uint64_t(device);
        stamp.inode = std::uint64_t(inode);
        Entry& entry = entries[path];
        entry.stamp = stamp;
        entry.hash = std::move(hash);
    }
    m_entries.swap(entries);
}

std::string InputStamps::hashOf(const std::string& path)
{
    {
        const std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto found = m_entries.find(path);
        if (found != m_entries.end() && found->second.hashed)
            return found->second.hash;
    }
    const core::FileStamp before = core::fileStamp(path);
    {
        const std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto found = m_entries.find(path);
        // (A stamp is recorded only when not recent: one equal to it is no more recent.)
        if (found != m_entries.end() && (found->second.hashed || (before.exists && found->second.stamp == before))) {
            found->second.asked = true;
            found->second.hashed = true;
            return found->second.hash;
        }
    }
    const std::string hash = contentOf(path);
    // Kept only when the file did not change while it was read, and was not written lately.
    const core::FileStamp after = core::fileStamp(path);
    const core::FileStamp kept = after.exists && after == before && !after.recent ? after : core::FileStamp();
    const std::unique_lock<std::shared_mutex> lock(m_mutex);
    Entry& entry = m_entries[path];
    if (entry.hash != hash || !(entry.stamp == kept)) // FileStamp() == FileStamp(): nothing to keep
        m_changed = true;
    entry.asked = true;
    entry.hashed = true;
    entry.hash = hash;
    entry.stamp = kept;
    return hash;
}

void InputStamps::save(const core::ProtectedFiles& protection) const
{
    const std::shared_lock<std::shared_mutex> lock(m_mutex);
    bool dropped = false;
    for (const auto& [path, entry] : m_entries)
        dropped = dropped || !entry.asked;
    if (m_path.empty() || (!m_changed && !dropped))
        return;
    std::string body;
    for (const auto& [path, entry] : m_entries) {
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
    const std::string bytes = kMagic + body + core::contentHash(body);
    if (core::contentHash(bytes) == m_read)
        return; // the store as it is
    try {
        core::ArtworkGuard(protection).refuse(m_path);
    } catch (const core::Failure&) {
        return;
    }
    std::error_code made;
    std::filesystem::create_directories(core::folderPart(m_path), made); // on a first run
    // Not flushed: the store is a cache, and the check value tells a torn one.
    const std::string temporary = m_path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok || ::rename(temporary.c_str(), m_path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

} // namespace zarvel::cli
