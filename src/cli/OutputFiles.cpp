#include "cli/OutputFiles.h"

#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/Recovery.h"
#include "core/Failure.h"
#include "core/Finding.h"
#include "core/PTools.h"
#include "core/ProtectedFiles.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::cli {

namespace {

using core::FileIdentity;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Fails when an output would replace artwork of one of the folders: a file there of an
// artwork name, by place (links followed, also for files not made yet) or as the same file
// under another name (a hard link). The staging of the outputs refuses them too; this
// refuses them as a usage error before anything is worked out.
void checkArtwork(const std::string& command, const std::vector<Output>& outputs,
                  const std::vector<std::string>& artworkFolders)
{
    core::ProtectedFiles artwork;
    for (const std::string& folder : artworkFolders)
        artwork.add(folder, core::ArtworkOwner::Item);
    const core::ArtworkGuard guard(artwork);
    for (const Output& output : outputs) {
        if (const auto hit = guard.reached(output.path))
            throw UsageError(command, output.option + " " + quoted(output.path) + " would replace " + quoted(hit->artwork)
                                          + ": no output may be a bitmap (*.bmp) or liste.txt of the item folder or "
                                            "of either puppy folder");
    }
}

} // namespace

void checkOutputs(const std::string& command, const std::vector<Output>& outputs, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& artworkFolders)
{
    std::vector<FileIdentity> identities;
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
        const FileIdentity read(input);
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (identities[k].sameAs(read))
                throw UsageError(command, outputs[k].option + " " + quoted(outputs[k].path) + " is "
                                              + quoted(input) + ", a file this run reads");
        }
    }
    checkArtwork(command, outputs, artworkFolders);
}

void OutputFiles::tellRecovered()
{
    const std::vector<std::string>& recovered = m_files.recovered();
    cli::tellRecovered({recovered.begin() + std::ptrdiff_t(m_told), recovered.end()}, m_errors);
    m_told = recovered.size();
}

bool OutputFiles::fail(const std::string& path, const std::string& failure)
{
    tellRecovered();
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
    tellRecovered();
    try {
        m_files.commit();
        return true;
    } catch (const core::Failure& failure) {
        return fail({}, failure.what()); // a commit's failures name the file
    }
}

std::string relativePath(const std::string& target, const std::string& from)
{
    // By the paths as given, not the real folders: a reader that follows the path of
    // `from` (a web server, a browser) meets the same links and ".." the user wrote.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path targetFolder = fs::absolute(target, error).lexically_normal().parent_path();
    const fs::path fromFolder = fs::absolute(from, error).lexically_normal().parent_path();
    const fs::path relative = targetFolder.lexically_relative(fromFolder);
    if (error || relative.empty())
        return core::absolutePath(target);
    return (relative / core::namePart(target)).lexically_normal().string();
}

} // namespace zarvel::cli
