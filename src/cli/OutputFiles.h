#pragma once

#include "core/files/ProtectedFiles.h"
#include "cli/OutputRecord.h"
#include "core/files/SafeFile.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

// One output of a command: the option that names it and its path.
struct Output {
    std::string option; // "--sheet", ...
    std::string path;
};

// Fails with UsageError (of `command`) when an output is one of the input files, names an
// existing file that is not a regular one (a folder, device, FIFO, ...), is also the path
// of another output, or is artwork of one of `artworkFolders`: any `*.bmp` (in any case)
// or liste.txt there, read by this run or not. Files are compared as the system finds them
// (links followed), paths that do not exist yet by their folder's real path. The inputs are
// looked at on up to `jobs` threads (0: up to 8).
void checkOutputs(const std::string& command, const std::vector<Output>& outputs, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& artworkFolders = {}, int jobs = 0);

// The outputs of a run, all or none, staged through core::StagedFiles: each written to a
// temporary file beside its target, and put in place only by commit(), which leaves every
// old output as it was when one of them cannot be replaced. What is not committed is removed,
// and so are the folders made for it. An output's missing folders are made when it is staged.
// No output lands on the `protection`'s artwork (the puppies', the run's items'). Failures
// are reported on the errors stream with the editor's texts.
class OutputFiles {
public:
    OutputFiles(std::ostream& errors, const core::ProtectedFiles& protection)
        : m_errors(errors)
        , m_files(protection)
    {
    }
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // What an output is to a reader (PageNames.h): a file an entry names (a page's picture
    // or JSON), an entry (put in place after every other output but the record), or neither.
    enum class Kind { Plain, Page, Entry };

    // Writes the bytes into a temporary file for `path` (an entry's only once every other
    // output is staged); false (and a message) when that fails, and then no output of the
    // run will be written. A file at `path` that holds the bytes already is left as it is
    // (the set counts it as written).
    bool stage(const std::string& path, const char* data, std::size_t size, Kind kind = Kind::Plain);

    // Makes the run's record (OutputRecord.h) part of the set: every output staged so far
    // with its hash, and `layout`; it is put in place last. The outputs the record there
    // names from the run before that this set no longer has are removed by commit(), right
    // after the renames, except its pages, which a reader of its entries may still be
    // loading: those the new record keeps, and the next run removes them. Each goes only
    // while its bytes are the recorded ones (a file changed since is named and kept, and no
    // longer the record's), and only before the commit is it known which: a stale output
    // that cannot be removed (its folder not writable) fails the run before anything is
    // replaced. False (and a message) when the record cannot be staged.
    bool stageRecord(const std::string& recordPath, const nlohmann::json& layout = nullptr,
                     const std::string& runKey = {});

    // The previous run's record read by stageRecord (none before it, or when there was none).
    const std::optional<OutputRecord>& previousRecord() const { return m_previous; }

    // Puts every staged file in place; false (and a message) when one cannot be.
    bool commit();

    // Test seam: the rename hook of the staged files (core::StagedFiles::setRenameHook).
    void setRenameHook(core::StagedFiles::RenameHook hook) { m_files.setRenameHook(std::move(hook)); }

private:
    bool fail(const std::string& path, const std::string& failure);
    bool makeFolders(const std::string& path);
    bool stageNow(const std::string& path, std::string_view bytes, Kind kind);
    bool stageEntries(); // the entries held back, in the order given
    // Tells, once, what the staging put right in the folders it wrote into.
    void tellRecovered();

    std::ostream& m_errors;
    core::StagedFiles m_files;
    std::size_t m_told = 0;
    std::vector<std::string> m_madeFolders; // in the order made
    bool m_committed = false;
    struct Written {
        std::string path;
        std::string hash;
        bool page = false;
    };
    std::vector<Written> m_written; // staged outputs
    std::vector<std::pair<std::string, std::string>> m_entries; // held back until the others are staged
    std::optional<OutputRecord> m_previous;
    std::vector<std::string> m_stale; // outputs of the previous run to remove after the renames
};

// The path of `target` relative to the folder of the file `from`, worked out from the paths
// as given (links are not resolved).
std::string relativePath(const std::string& target, const std::string& from);

} // namespace zarvel::cli
