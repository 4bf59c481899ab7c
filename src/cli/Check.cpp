#include "cli/Check.h"

#include "cli/Json.h"
#include "core/ItemFolderCheck.h"

#include <algorithm>

namespace zarvel::cli {

namespace {

std::string countText(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

} // namespace

int CheckReport::errors() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
}

int CheckReport::warnings() const
{
    return int(findings.size()) - errors();
}

CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder)
{
    core::ItemFolderCheck check = core::checkItemFolder(itemFolder, puppiesFolder);
    return {check.frames, std::move(check.findings)};
}

std::string findingLine(const Finding& finding)
{
    std::string text = finding.path;
    if (finding.line > 0)
        text += ":" + std::to_string(finding.line);
    text += finding.severity == Severity::Error ? ": error: " : ": warning: ";
    return text + finding.message;
}

std::string summaryLine(const CheckReport& report)
{
    return countText(std::size_t(report.frames), "frame") + " checked: " + countText(std::size_t(report.errors()), "error")
           + ", " + countText(std::size_t(report.warnings()), "warning");
}

std::string reportJson(const CheckReport& report)
{
    std::string json = "{\n  \"frames\": " + std::to_string(report.frames) + ",\n  \"errors\": "
                       + std::to_string(report.errors()) + ",\n  \"warnings\": " + std::to_string(report.warnings())
                       + ",\n  \"findings\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const Finding& f = report.findings[i];
        json += i ? ",\n    " : "\n    ";
        json += "{\"path\": " + jsonString(f.path) + ", \"line\": " + (f.line > 0 ? std::to_string(f.line) : "null")
                + ", \"severity\": \"" + (f.severity == Severity::Error ? "error" : "warning")
                + "\", \"message\": " + jsonString(f.message) + "}";
    }
    json += report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

} // namespace zarvel::cli
