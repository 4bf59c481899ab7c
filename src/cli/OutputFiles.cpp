#include "cli/OutputFiles.h"

#include "cli/HelpText.h"
#include "cli/Options.h"
#include "core/Failure.h"
#include "core/Finding.h"
#include "core/PTools.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace zarvel::cli {

namespace {

std::string folderOrCurrent(const std::string& path)
{
    const std::string folder = core::folderPart(path);
    return folder.empty() ? "./" : folder;
}

// What a path names: the file it reaches when it exists, else its place (the real path of
// its folder followed by its name). A file that exists is never the one a missing path
// would make, so only two missing paths are compared by place.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    std::string place;

    explicit Identity(const std::string& path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            exists = true;
            device = info.st_dev;
            inode = info.st_ino;
            mode = info.st_mode;
            return;
        }
        char real[PATH_MAX];
        place = ::realpath(folderOrCurrent(path).c_str(), real) != nullptr
            ? core::WithBackslash(real) + core::namePart(path)
            : core::absolutePath(path);
    }

    bool sameAs(const Identity& other) const
    {
        if (exists || other.exists)
            return exists == other.exists && device == other.device && inode == other.inode;
        return place == other.place;
    }
};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

} // namespace

void checkOutputs(const std::string& command, const std::vector<Output>& outputs, const std::vector<std::string>& inputs)
{
    std::vector<Identity> identities;
    for (const Output& output : outputs) {
        identities.emplace_back(output.path);
        if (output.path.empty() || output.path.back() == '/'
            || (identities.back().exists && !S_ISREG(identities.back().mode)))
            throw UsageError(command, output.option + " " + quoted(output.path)
                                          + " is not a regular file: outputs replace regular files only");
        for (std::size_t k = 0; k + 1 < identities.size(); ++k) {
            if (identities[k].sameAs(identities.back()))
                throw UsageError(command, outputs[k].option + " and " + output.option + " name the same file "
                                              + quoted(output.path));
        }
    }
    for (const std::string& input : inputs) {
        const Identity read(input);
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (identities[k].sameAs(read))
                throw UsageError(command, outputs[k].option + " " + quoted(outputs[k].path) + " is "
                                              + quoted(input) + ", a file this run reads");
        }
    }
}

bool OutputFiles::fail(const std::string& path, const std::string& failure)
{
    // Most failures name the file already ("Cannot create file ..."); the others get its name.
    m_errors << help::kProgram << ": ";
    if (!path.empty() && failure.find("\"" + path + "\"") == std::string::npos)
        m_errors << "cannot write " << core::escapeControls(path) << ": ";
    m_errors << core::escapeControls(failure) << "; no output was replaced\n";
    return false;
}

bool OutputFiles::stage(const std::string& path, const char* data, std::size_t size)
{
    try {
        m_files.stage(path, std::string_view(data, size));
        return true;
    } catch (const core::Failure& failure) {
        return fail(path, failure.what());
    }
}

bool OutputFiles::commit()
{
    try {
        m_files.commit();
        return true;
    } catch (const core::Failure& failure) {
        return fail({}, failure.what()); // a commit's failures name the file
    }
}

std::string relativePath(const std::string& target, const std::string& from)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path targetFolder = fs::weakly_canonical(fs::absolute(folderOrCurrent(target)), error);
    const fs::path fromFolder = fs::weakly_canonical(fs::absolute(folderOrCurrent(from)), error);
    const fs::path relative = targetFolder.lexically_relative(fromFolder);
    if (error || relative.empty())
        return core::absolutePath(target);
    return (relative / core::namePart(target)).lexically_normal().string();
}

} // namespace zarvel::cli
