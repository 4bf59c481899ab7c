#include "core/FramePlan.h"

#include "core/Failure.h"
#include "core/FileBytes.h"

#include <cerrno>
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
    // Anything that is not a regular file counts as no file, so it matches only a plan entry
    // without old bytes.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return !bytes;
    if (!bytes || std::uint64_t(info.st_size) != bytes->size())
        return false;
    try {
        return readRegularFile(path, failures::cannotOpenFile).view() == *bytes;
    } catch (const Failure&) {
        // A file that cannot be read counts as changed, since its contents cannot be confirmed.
        return false;
    }
}

} // namespace

bool commitPlan(const FramePlan& plan, const StepProgress& progress, StagedFiles::RenameHook renameHook)
{
    if (!plan.canCommit())
        throw Failure(plan.problems.front());
    StagedFiles staged;
    if (renameHook)
        staged.setRenameHook(std::move(renameHook));
    std::vector<std::string> removed;
    const std::size_t total = plan.files.size();
    for (std::size_t i = 0; i < total; ++i) {
        const PlannedFile& file = plan.files[i];
        if (file.newBytes) {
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
        if (progress && !progress(i + 1, total))
            return false; // the staged temporaries go with `staged`
    }
    if (!staged.empty())
        staged.commit();
    for (const std::string& path : removed) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw failures::cannotCreateFile(path, errno);
    }
    return true;
}

FramePlan undoPlan(const FramePlan& plan)
{
    // Report, review and problems stay empty, so an undo plan can always be committed.
    FramePlan undo;
    undo.files.reserve(plan.files.size());
    for (const PlannedFile& file : plan.files)
        undo.files.push_back({file.path, file.newBytes, file.oldBytes});
    return undo;
}

std::vector<std::string> filesChangedOnDisk(const FramePlan& plan)
{
    std::vector<std::string> changed;
    for (const PlannedFile& file : plan.files) {
        if (!holdsBytes(file.path, file.oldBytes))
            changed.push_back(file.path);
    }
    return changed;
}

} // namespace zarvel::core
