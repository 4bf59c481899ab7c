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
// (ending in '/'); the findings are those of core::checkItemFolder.
CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder);

// "path:line: error: message" (no ":line" without one).
std::string findingLine(const Finding& finding);
// "N frames checked: E errors, W warnings".
std::string summaryLine(const CheckReport& report);
// {"frames": N, "errors": E, "warnings": W, "findings": [{"path", "line", "severity", "message"}]}
std::string reportJson(const CheckReport& report);

} // namespace zarvel::cli
