/*
 * Carries a FramePlan to disk and back. commitPlan stages the new bytes, has filesChangedOnDisk
 * compare the disk with the plan, and only then lets files be renamed or removed. undoPlan swaps
 * old and new bytes, so the same commitPlan also undoes. After a FilesChangedOnDisk failure,
 * takeFilesOnDisk can accept what is there now before another commit. WrittenFiles is a separate
 * record of this program's own writes, which commitPlan does not consult.
 */
#include "core/operations/FramePlan.h"

#include "core/files/Failure.h"
#include "core/files/FileBytes.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

// Whether the file holds exactly `bytes` (nullopt: there is no file, or it is not a regular
// file, which no plan found). A file of another size is not read.
bool holdsBytes(const std::string& path, const std::optional<std::string>& bytes)
{
    struct stat info {};
    // A failed stat or a folder at the path matches only a plan that expects no file.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return !bytes;
    if (!bytes || std::uint64_t(info.st_size) != bytes->size())
        return false;
    // A file that cannot be read counts as changed, so a commit stops rather than overwrites it.
    try {
        return readRegularFile(path, failures::cannotOpenFile).view() == *bytes;
    } catch (const Failure&) {
        return false;
    }
}

// FNV-1a: tells a file's bytes from those written here, short of reading both.
std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The cast keeps a signed char such as 0x80 from spreading ones over the upper bits; the
    // product wraps modulo 2^64, as FNV-1a wants.
    for (const char c : bytes)
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    return hash;
}

// Needs at least one path. Three paths name the first and add "(and 2 more)".
std::string changedText(const std::vector<std::string>& paths)
{
    std::string text = "The file \"" + absolutePath(paths.front()) + "\" was changed by another program";
    if (paths.size() > 1)
        text += " (and " + std::to_string(paths.size() - 1) + " more)";
    return text;
}

} // namespace

// The base class is built before m_paths, so changedText reads the paths before they are moved
// away.
FilesChangedOnDisk::FilesChangedOnDisk(std::vector<std::string> paths)
    : Failure(changedText(paths)), m_paths(std::move(paths))
{
}

bool commitPlan(const FramePlan& plan, const StepProgress& progress, StagedFiles::RenameHook renameHook,
                const std::function<void()>& stagedHook)
{
    if (!plan.canCommit())
        throw Failure(plan.problems.front());
    StagedFiles staged(plan.protection);
    if (renameHook)
        staged.setRenameHook(std::move(renameHook));
    const auto unchangedOnDisk = [&plan, &stagedHook] {
        if (stagedHook)
            stagedHook();
        std::vector<std::string> changed = filesChangedOnDisk(plan);
        if (!changed.empty())
            throw FilesChangedOnDisk(std::move(changed));
    };
    // Set before staging, so commit can run the check once the temporaries are complete.
    staged.setPrecondition(unchangedOnDisk);
    std::vector<std::string> removed;
    const std::size_t total = plan.files.size();
    for (std::size_t i = 0; i < total; ++i) {
        const PlannedFile& file = plan.files[i];
        if (file.newBytes) {
            // Only the stream write error, known by its text, is replaced by one naming the file;
            // other failures pass on unchanged.
            try {
                staged.stage(file.path, *file.newBytes);
            } catch (const Failure& failure) {
                // Among many files, the one that could not be written is named.
                if (std::string_view(failure.what()) == failures::streamWriteError().what())
                    throw failures::streamWriteErrorIn(file.path);
                throw;
            }
        } else
            removed.push_back(file.path);
        // Removals count as steps too, and a false after the last file still cancels, since
        // nothing has been renamed yet.
        if (progress && !progress(i + 1, total))
            return false; // the staged temporaries go with `staged`
    }
    // A plan that only removes files stages nothing and never reaches commit, so the check is
    // called directly before the removals.
    if (!staged.empty())
        staged.commit();
    else
        unchangedOnDisk();
    for (const std::string& path : removed) {
        // A file already gone is the result wanted, so ENOENT is no failure.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw failures::cannotCreateFile(path, errno);
    }
    return true;
}

FramePlan undoPlan(const FramePlan& plan)
{
    FramePlan undo;
    undo.protection = plan.protection;
    undo.files.reserve(plan.files.size());
    // The stamp is left blank: the one in the plan belongs to the file before the commit, so the
    // undo compares bytes. A created file has no old bytes and so becomes a removal.
    for (const PlannedFile& file : plan.files)
        undo.files.push_back({file.path, file.newBytes, file.oldBytes, {}});
    return undo;
}

std::vector<std::string> filesChangedOnDisk(const FramePlan& plan)
{
    std::vector<std::string> changed;
    for (const PlannedFile& file : plan.files) {
        // Equal stamps settle it without reading, unless the stamp was recent when taken; then the
        // bytes decide.
        if (file.stamp.exists && !file.stamp.recent && fileStamp(file.path) == file.stamp)
            continue;
        if (!holdsBytes(file.path, file.oldBytes))
            changed.push_back(file.path);
    }
    return changed;
}

void takeFilesOnDisk(FramePlan& plan, const std::vector<std::string>& paths)
{
    for (PlannedFile& file : plan.files) {
        if (std::find(paths.begin(), paths.end(), file.path) == paths.end())
            continue;
        // The stamp comes before the bytes: a write between the two leaves an outdated stamp,
        // which forces a byte comparison later. The other order could pair a new stamp with old
        // bytes.
        file.stamp = fileStamp(file.path);
        struct stat info {};
        if (::stat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            file.oldBytes.reset();
            continue;
        }
        file.oldBytes = std::string(readRegularFile(file.path, failures::cannotOpenFile).view());
    }
}

void WrittenFiles::wrote(const std::string& path, std::string_view bytes)
{
    const FileStamp stamp = fileStamp(path);
    if (!stamp.exists)
        return;
    // A second write to the same device and inode replaces the first record.
    m_files[{stamp.device, stamp.inode}] = {stamp, bytes.size(), hashOf(bytes)};
}

bool WrittenFiles::holdsOwnWrite(const std::string& path) const
{
    const FileStamp stamp = fileStamp(path);
    const auto written = m_files.find({stamp.device, stamp.inode});
    if (!stamp.exists || written == m_files.end())
        return false;
    // A differing or recent stamp proves nothing either way, so size and then hash decide; a file
    // rewritten with the same bytes still counts as its own.
    if (stamp == written->second.stamp && !written->second.stamp.recent)
        return true;
    if (std::uint64_t(stamp.size) != written->second.size)
        return false;
    try {
        return hashOf(readRegularFile(path, failures::cannotOpenFile).view()) == written->second.hash;
    } catch (const Failure&) {
        return false;
    }
}

void WrittenFiles::add(const WrittenFiles& later)
{
    for (const auto& [identity, written] : later.m_files)
        m_files[identity] = written;
}

std::vector<std::string> WrittenFiles::ownOf(const std::vector<std::string>& paths) const
{
    std::vector<std::string> own;
    for (const std::string& path : paths) {
        if (holdsOwnWrite(path))
            own.push_back(path);
    }
    return own;
}

} // namespace zarvel::core
