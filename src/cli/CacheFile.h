#pragma once

// The files of the build cache: written without a flush (a cache is no output: losing an
// entry in a crash only costs composing it again), each ending in the hash of its bytes, so
// that one a crash tore or another program changed is told at once and read as missing.

#include "core/files/ProtectedFiles.h"

#include <optional>
#include <string>
#include <string_view>

namespace zarvel::cli {

// Writes `bytes` and their hash to a temporary file beside `path` and renames it over
// `path`, making the folder when missing. Nothing is written where it would land on the
// `protection`'s artwork. False when it could not be written (no failure of a run).
bool writeCacheFile(const std::string& path, std::string_view bytes, const core::ProtectedFiles& protection);

// The bytes writeCacheFile wrote at `path`; none when the file is missing, cannot be read,
// or its hash does not match.
std::optional<std::string> readCacheFile(const std::string& path);

} // namespace zarvel::cli
