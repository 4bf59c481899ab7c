#pragma once

// What an operation across frames would write, worked out before anything is written, and
// its writing, all or nothing. The editor shows the plan's problems (or asks about them),
// commits it, and keeps it for undo: the plan of the old bytes puts back every file it wrote.

#include "core/files/Failure.h"
#include "core/files/FileStamp.h"
#include "core/files/SafeFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvel::core {

// One file an operation changes: its bytes now (nullopt: there is no file) and its new
// bytes (nullopt: the file goes; only a plan made by undoPlan removes a file), and the
// file's stamp taken just before its bytes were read (not taken: only the bytes tell
// whether the file still holds them).
struct PlannedFile {
    std::string path;
    std::optional<std::string> oldBytes;
    std::optional<std::string> newBytes;
    FileStamp stamp;
};

struct FramePlan {
    std::vector<PlannedFile> files; // the bitmaps in row order, then the anchor list
    // One line for each frame worth telling about (a fit's shift and residual), in row order.
    std::vector<std::string> report;
    // The lines of `report` whose frames deserve another look (a poor fit), in row order.
    std::vector<std::string> review;
    // The frame (file name) each line of `review` is about.
    std::vector<std::string> reviewFrames;
    // Why the plan cannot be written, one line for each frame or file that stops it
    // ("NAME: ..."); a plan with problems is never committed.
    std::vector<std::string> problems;
    // What the plan's writes may never land on (the puppies' files), however its paths
    // lead there; kept by the plan so that its undo is held to it too.
    ProtectedFiles protection;

    bool canCommit() const { return problems.empty(); }
};

// Called after each step of a long run (a frame read, a file staged) with the steps done and
// their number; returning false cancels the run. A plan being made then throws Cancelled; a
// commit stops before its first rename and writes nothing.
using StepProgress = std::function<bool(std::size_t done, std::size_t total)>;

// An operation cancelled through its StepProgress.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// Files another program changed since the plan read them (filesChangedOnDisk), found by
// commitPlan just before its first rename: nothing was written. The text names the first.
class FilesChangedOnDisk : public Failure {
public:
    explicit FilesChangedOnDisk(std::vector<std::string> paths);
    const std::vector<std::string>& paths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

// Writes every file of the plan together (StagedFiles: temporary files, then renames; when
// one fails, none stays changed) and removes the files it removes after the renames. Once
// every file is staged, just before the first rename, each is compared with what the plan
// found (filesChangedOnDisk): a file another program changed meanwhile fails the commit
// with FilesChangedOnDisk, and nothing is written (takeFilesOnDisk lets them be
// overwritten). Returns false when cancelled before the renames (nothing written). Fails
// with the editor's texts ("Cannot create file "%s". %s"; a file that cannot be written all
// through, a full disk, with "Cannot write file "%s". Stream write error"); a plan with
// problems fails with its first problem. Test seams: `renameHook` is StagedFiles'; `staged`
// runs once every file is staged, just before they are compared.
bool commitPlan(const FramePlan& plan, const StepProgress& progress = {},
                StagedFiles::RenameHook renameHook = {}, const std::function<void()>& staged = {});

// The plan that undoes a committed plan: every file back to its old bytes, a file the plan
// created removed; protected as the plan is.
FramePlan undoPlan(const FramePlan& plan);

// The files whose bytes on disk are no longer those the plan found (its old bytes), in the
// plan's order: a file another program changed since the plan was made, or since it was
// committed for an undo plan. Such a file is overwritten only on the user's word. A file
// whose stamp is the one taken when it was read, and was not recent then, is not read again.
std::vector<std::string> filesChangedOnDisk(const FramePlan& plan);

// The plan takes what the files of `paths` hold on disk now (bytes and stamp) as what it
// found: the next commit overwrites them, and the plan's undo puts back what they held.
void takeFilesOnDisk(FramePlan& plan, const std::vector<std::string>& paths);

// What this program itself last wrote into files, known by each file's identity (whatever
// path led there): a file that still holds it was written by no other program since. The
// editor notes its saves, so that undoing an operation after a save does not take the save
// for another program's change.
class WrittenFiles {
public:
    // Called right after `bytes` were written to the file at `path`.
    void wrote(const std::string& path, std::string_view bytes);
    // Whether the file at `path` holds what this program last wrote there: by its stamp,
    // or, where the stamp cannot tell, by its bytes.
    bool holdsOwnWrite(const std::string& path) const;
    // Of the files of `paths`, those holding this program's own last write.
    std::vector<std::string> ownOf(const std::vector<std::string>& paths) const;
    // Takes the writes `later` noted (made after this one's).
    void add(const WrittenFiles& later);

private:
    struct Written {
        FileStamp stamp;
        std::size_t size = 0;
        std::uint64_t hash = 0;
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, Written> m_files; // by device and inode
};

} // namespace zarvel::core
