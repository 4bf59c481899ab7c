#pragma once

#include "core/check/Finding.h"

#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

using core::Finding;
using core::Severity;

struct CheckOptions;

struct CheckReport {
    int items = 0; // of a pack's run; 0 for one item folder's report
    long long frames = 0;
    std::vector<Finding> findings;
    int errors() const;
    int warnings() const;
};

// Checks every frame of an item folder against both puppy variants in `puppiesFolder`
// (ending in '/'); the findings are those of core::checkItemFolder, its notes only when
// `verbose`.
CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder, bool verbose = false);

// The `check` command: one item folder as before, or a pack's items (a pack folder, several
// item folders, or the pack of the current folder) on worker threads, findings in the items'
// order with the pack's and the command line's policy, in the format asked for. Returns the
// exit status; fails with UsageError or a runtime error (a pack file that cannot be read).
int runCheck(const CheckOptions& options, const std::string& programFolder, std::ostream& out, std::ostream& err);

// "path:line: error: message [rule]" (no ":line" without one, no "[rule]" without one;
// "warning", "note" likewise). In the path, control characters are escaped and a blank after
// a colon is written "\x20", so that no file name can end the line or pass for the severity part.
std::string findingLine(const Finding& finding);
// "N frames checked: E errors, W warnings".
std::string summaryLine(const CheckReport& report);
// {"items": N (a pack's run only), "frames": N, "errors": E, "warnings": W, "findings":
// [{"path", "line", "severity", "message", "rule", "related": {"path", "line"}}]}, severity
// being "error", "warning" or "note", "rule" and "related" only where the finding has them.
// A path that is not valid UTF-8 shows its invalid bytes as U+FFFD, and has "pathBytes"
// beside it: its exact bytes, with '%' and the invalid bytes percent-encoded (percentBytes).
std::string reportJson(const CheckReport& report);

} // namespace zarvel::cli
