#include "core/FramePlan.h"

#include "core/Failure.h"
#include "core/FileBytes.h"

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

// The file's bytes, nullopt when there is no file (or it is not a regular file, which no
// plan found).
std::optional<std::string> bytesOnDisk(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    try {
        const FileBytes bytes = readRegularFile(path, failures::cannotOpenFile);
        return std::string(bytes.view());
    } catch (const Failure&) {
        return std::nullopt;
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
        if (file.newBytes)
            staged.stage(file.path, *file.newBytes);
        else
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
        if (bytesOnDisk(file.path) != file.oldBytes)
            changed.push_back(file.path);
    }
    return changed;
}

} // namespace zarvel::core
