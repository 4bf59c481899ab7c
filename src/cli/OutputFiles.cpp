#include "cli/OutputFiles.h"

#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/Recovery.h"
#include "core/files/ContentHash.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/check/Finding.h"
#include "core/files/PTools.h"
#include "core/files/ProtectedFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::cli {

namespace {

using core::FileIdentity;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Whether the regular file at `path` (links followed) holds exactly `bytes`.
bool holdsBytes(const std::string& path, std::string_view bytes)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) != bytes.size())
        return false;
    try {
        return core::readRegularFile(path, core::failures::cannotOpenFile).view() == bytes;
    } catch (const core::Failure&) {
        return false;
    }
}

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
                  const std::vector<std::string>& artworkFolders, int jobs)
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
    // Each input once (the figure's files are inputs of every item), looked at on several
    // threads (a pack's thousands of files), compared in order.
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& input : inputs)
        if (seen.insert(input).second)
            unique.push_back(input);
    std::vector<std::optional<FileIdentity>> found(unique.size());
    const std::size_t threads = std::min<std::size_t>(jobs > 0 ? std::size_t(jobs) : 8, unique.size() / 256 + 1);
    std::vector<std::thread> helpers;
    for (std::size_t t = 0; t < threads; ++t)
        helpers.emplace_back([&, t] {
            for (std::size_t k = t; k < unique.size(); k += threads)
                found[k].emplace(unique[k]);
        });
    for (std::thread& helper : helpers)
        helper.join();
    for (std::size_t i = 0; i < unique.size(); ++i) {
        const std::string& input = unique[i];
        const FileIdentity& read = *found[i];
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

OutputFiles::~OutputFiles()
{
    if (m_committed)
        return;
    for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder)
        ::rmdir(folder->c_str()); // only while empty
}

bool OutputFiles::makeFolders(const std::string& path)
{
    // The output's folder and those above it that are missing, outermost first.
    std::vector<std::string> missing;
    for (std::string folder = core::folderPart(path); folder.size() > 1;) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0)
            break;
        missing.insert(missing.begin(), folder);
        folder = core::folderPart(folder);
    }
    for (const std::string& folder : missing) {
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return fail(path, "Cannot create the folder \"" + folder + "\". " + core::systemErrorText(errno));
        m_madeFolders.push_back(folder);
    }
    return true;
}

bool OutputFiles::stage(const std::string& path, const char* data, std::size_t size, Kind kind)
{
    if (kind != Kind::Entry)
        return stageNow(path, std::string_view(data, size), kind);
    if (!makeFolders(path))
        return false;
    const auto same = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == path; });
    if (same != m_entries.end())
        same->second.assign(data, size);
    else
        m_entries.emplace_back(path, std::string(data, size));
    return true;
}

bool OutputFiles::stageNow(const std::string& path, std::string_view bytes, Kind kind)
{
    if (!makeFolders(path))
        return false;
    try {
        // A file that holds these bytes already is left as it is: neither written nor
        // renamed, so that its readers (and its time) see no change.
        m_files.prepare(path);
        const auto same = std::find_if(m_written.begin(), m_written.end(), [&](const Written& w) { return w.path == path; });
        if (same != m_written.end() || !holdsBytes(path, bytes)) // staged before: replaced
            m_files.stage(path, bytes);
        const std::string hash = core::contentHash(bytes);
        if (same != m_written.end())
            *same = {path, hash, kind == Kind::Page};
        else
            m_written.push_back({path, hash, kind == Kind::Page});
        return true;
    } catch (const core::Failure& failure) {
        return fail(path, failure.what());
    }
}

bool OutputFiles::stageEntries()
{
    std::vector<std::pair<std::string, std::string>> entries = std::move(m_entries);
    m_entries.clear();
    for (const auto& [path, bytes] : entries)
        if (!stageNow(path, bytes, Kind::Entry))
            return false;
    return true;
}

bool OutputFiles::stageRecord(const std::string& recordPath, const nlohmann::json& layout, const std::string& runKey)
{
    if (!stageEntries())
        return false;
    OutputRecord record;
    record.layout = layout;
    record.runKey = runKey;
    std::set<std::string> current;
    for (const Written& written : m_written) {
        const std::string relative = pathInRecord(recordPath, written.path);
        if (relative.empty())
            continue; // an output outside the record's folder is not the record's to remove
        record.files.push_back({relative, written.hash, written.page});
        current.insert(relative);
    }
    m_previous = readOutputRecord(recordPath);
    m_stale.clear();
    if (m_previous) {
        const std::string folder = core::folderPart(recordPath);
        // Its own pages are kept a run longer; what it kept, and its other files, go now.
        const auto consider = [&](const RecordedFile& file, bool keep) {
            if (current.count(file.path) || file.path == core::namePart(recordPath))
                return true;
            const std::string path = folder + file.path;
            std::string bytes;
            try {
                bytes = std::string(core::readRegularFile(path, core::failures::cannotOpenFile).view());
            } catch (const core::Failure&) {
                return true; // gone already, or no regular file: nothing of ours to remove
            }
            if (core::contentHash(bytes) != file.hash) {
                m_errors << help::kProgram << ": warning: " << core::escapeControls(path)
                         << " changed since the run before wrote it; it is kept, though this run no longer writes it\n";
                return true;
            }
            if (keep) {
                record.kept.push_back(file);
                return true;
            }
            if (::access(core::folderPart(path).c_str(), W_OK | X_OK) != 0)
                return fail(path, "Cannot remove the earlier output \"" + path + "\". " + core::systemErrorText(errno));
            m_stale.push_back(path);
            return true;
        };
        for (const RecordedFile& file : m_previous->files)
            if (!consider(file, file.page))
                return false;
        for (const RecordedFile& file : m_previous->kept)
            if (!consider(file, false))
                return false;
    }
    const std::string json = outputRecordJson(record);
    try {
        m_files.stage(recordPath, json);
        return true;
    } catch (const core::Failure& failure) {
        return fail(recordPath, failure.what());
    }
}

bool OutputFiles::commit()
{
    if (!stageEntries())
        return false;
    tellRecovered();
    try {
        m_files.commit();
        m_committed = true;
        for (const std::string& path : m_stale)
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                m_errors << help::kProgram << ": warning: cannot remove the earlier output " << core::escapeControls(path)
                         << ": " << core::systemErrorText(errno) << "\n";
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
