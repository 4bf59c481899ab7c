#pragma once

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
// (links followed), paths that do not exist yet by their folder's real path.
void checkOutputs(const std::string& command, const std::vector<Output>& outputs, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& artworkFolders = {});

// The outputs of a run, all or none: each written to a temporary file beside its target,
// and renamed over the targets only by commit(). What is not committed is removed.
class OutputFiles {
public:
    explicit OutputFiles(std::ostream& errors) : m_errors(errors) {}
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Writes the bytes into a temporary file for `path`; false (and a message on the
    // errors stream) when that fails.
    bool stage(const std::string& path, const char* data, std::size_t size);

    // Renames every staged file over its target; false (and a message) when one fails.
    bool commit();

private:
    struct Staged {
        std::string temporary;
        std::string target;
    };
    bool fail(const std::string& path, int err);

    std::ostream& m_errors;
    std::vector<Staged> m_staged;
};

// The path of `target` relative to the folder of the file `from`, worked out from the paths
// as given (links are not resolved).
std::string relativePath(const std::string& target, const std::string& from);

} // namespace zarvel::cli
