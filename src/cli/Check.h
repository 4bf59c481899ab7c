#pragma once

#include "core/Finding.h"

#include <string>
#include <vector>

namespace zarvel::cli {

using core::Finding;
using core::Severity;

struct CheckReport {
    int frames = 0;
    std::vector<Finding> findings;
    int errors() const;
    int warnings() const;
};

// Checks every frame of an item folder against both puppy variants in `puppiesFolder`
// (ending in '/'); the findings are those of core::checkItemFolder, its notes only when
// `verbose`.
CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder, bool verbose = false);

// "path:line: error: message" (no ":line" without one; "warning", "note" likewise). In the
// path, control characters are escaped and a blank after a colon is written "\x20", so that
// no file name can end the line or pass for the severity part.
std::string findingLine(const Finding& finding);
// "N frames checked: E errors, W warnings".
std::string summaryLine(const CheckReport& report);
// {"frames": N, "errors": E, "warnings": W, "findings": [{"path", "line", "severity", "message"}]},
// severity being "error", "warning" or "note". A path that is not valid UTF-8 shows its
// invalid bytes as U+FFFD, and has "pathBytes" beside it: its exact bytes, with '%' and the
// invalid bytes percent-encoded (percentBytes).
std::string reportJson(const CheckReport& report);

} // namespace zarvel::cli
