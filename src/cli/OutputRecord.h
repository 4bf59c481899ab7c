#pragma once

// The record a run keeps beside its outputs: every file it wrote, by its path relative to
// the record's folder, with the hash of its bytes. The next run removes the outputs of the
// record that it no longer writes, and only those whose bytes are still the recorded ones,
// so that no file that is not the program's own output is ever removed. The record also
// carries what later runs reuse (the atlas layout).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zarvel::cli {

struct RecordedFile {
    std::string path; // relative to the record's folder, no "..", not absolute
    std::string hash; // core::contentHash of its bytes
    bool page = false; // a file an entry of the set names (a page's picture or JSON), see PageNames.h
};

struct OutputRecord {
    std::vector<RecordedFile> files;
    // Pages of the run before that this run no longer names, kept for readers still loading
    // that run's set; the next run removes them (each only while its bytes are the recorded ones).
    std::vector<RecordedFile> kept;
    nlohmann::json layout; // the atlas layout (StableAtlas.h); null for none
    std::string runKey;    // the key of every input and option of the run that wrote it
};

// The record of a run whose first output is `primary` (the sheet, else the GIF, else the
// folder of the animations' GIFs ending in '/'): "NAME.zarvel-outputs.json" beside it, NAME
// being its name without the extension ("zarvel-outputs.json" in a folder).
std::string recordPathFor(const std::string& primary);

// The record at `path`; nullopt when there is none or it is no record this program reads
// (entries that would leave its folder are left out).
std::optional<OutputRecord> readOutputRecord(const std::string& path);

std::string outputRecordJson(const OutputRecord& record);

// Whether every file the record names is there with the bytes it recorded.
bool recordedFilesIntact(const OutputRecord& record, const std::string& recordPath);

// An output path relative to the record's folder, or empty when it is not inside it.
std::string pathInRecord(const std::string& recordPath, const std::string& output);

} // namespace zarvel::cli
