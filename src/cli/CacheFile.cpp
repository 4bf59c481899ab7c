/*
 * Stores bytes followed by their content hash, and gives them back only if the hash still matches.
 * The writer fills a temporary file and renames it into place, so a reader meets the old file or
 * the whole new one; a core::Failure on either side becomes false or nullopt.
 */
#include "cli/CacheFile.h"

#include "core/files/ContentHash.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace zarvel::cli {

bool writeCacheFile(const std::string& path, std::string_view bytes, const core::ProtectedFiles& protection)
{
    try {
        core::ArtworkGuard(protection).refuse(path);
    } catch (const core::Failure&) {
        return false;
    }
    std::error_code made;
    std::filesystem::create_directories(core::folderPart(path), made); // on a first run
    static std::atomic<unsigned> written{0}; // the threads of a run write side by side
    // The process number keeps runs apart and the counter keeps threads apart; isLeftover in
    // BuildCache.cpp takes this form of name to pieces.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(written++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const std::string check = core::contentHash(bytes);
    bool ok = true;
    for (std::string_view part : {bytes, std::string_view(check)}) {
        while (ok && !part.empty()) {
            const ssize_t n = ::write(fd, part.data(), part.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A write may take just part of the bytes; the loop goes on with the rest.
            ok = n > 0;
            if (ok)
                part.remove_prefix(std::size_t(n));
        }
    }
    // Closes first, so the descriptor is released after a failed write too.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

std::optional<std::string> readCacheFile(const std::string& path)
{
    std::string bytes;
    try {
        bytes = std::string(core::readRegularFile(path, core::failures::cannotOpenFile).view());
    } catch (const core::Failure&) {
        return std::nullopt;
    }
    // Only the length of a hash is wanted here, whatever was hashed.
    const std::size_t check = core::contentHash(std::string_view()).size();
    if (bytes.size() < check)
        return std::nullopt;
    const std::string_view body = std::string_view(bytes).substr(0, bytes.size() - check);
    if (core::contentHash(body) != std::string_view(bytes).substr(bytes.size() - check))
        return std::nullopt;
    bytes.resize(body.size());
    return bytes;
}

} // namespace zarvel::cli
