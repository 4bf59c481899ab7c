#pragma once

#include <string>
#include <vector>

namespace zarvel::cli {

enum class Severity { Error, Warning };

// One finding: a file, the anchor list's line where one applies (1-based, 0 for none).
struct Finding {
    std::string path;
    long long line = 0;
    Severity severity = Severity::Warning;
    std::string message;
};

struct CheckReport {
    int frames = 0;
    std::vector<Finding> findings;
    int errors() const;
    int warnings() const;
};

// Checks every bitmap of an item folder, in the editor's row order, against the item's
// anchor list and both puppy variants in `puppiesFolder` (ending in '/'), by the rules of
// the editor's item switch.
CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder);

// "path:line: error: message" (no ":line" without one).
std::string findingLine(const Finding& finding);
// "N frames checked: E errors, W warnings".
std::string summaryLine(const CheckReport& report);
// {"frames": N, "errors": E, "warnings": W, "findings": [{"path", "line", "severity", "message"}]}
std::string reportJson(const CheckReport& report);

} // namespace zarvel::cli
