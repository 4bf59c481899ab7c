/*
 * Turns the findings of core::checkItemFolder into a CheckReport and formats it as one line per
 * finding, a summary line or JSON. The error and warning counts are not stored but counted from
 * the findings at each call, so they follow the list as it stands. Dropping the notes when
 * `verbose` is off therefore changes neither count.
 */
#include "cli/Check.h"

#include "cli/Json.h"
#include "core/ItemFolderCheck.h"

#include <algorithm>

namespace zarvel::cli {

namespace {

const char* severityName(Severity severity)
{
    return severity == Severity::Error ? "error" : severity == Severity::Warning ? "warning" : "note";
}

} // namespace

int CheckReport::errors() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
}

int CheckReport::warnings() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Warning; }));
}

CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder, bool verbose)
{
    core::ItemFolderCheck check = core::checkItemFolder(itemFolder, puppiesFolder);
    if (!verbose)
        check.findings.erase(std::remove_if(check.findings.begin(), check.findings.end(),
                                            [](const Finding& f) { return f.severity == Severity::Note; }),
                             check.findings.end());
    // `frames` is the number the check gave, so a folder with no findings left still reports how
    // many frames were looked at.
    return {check.frames, std::move(check.findings)};
}

std::string findingLine(const Finding& finding)
{
    std::string text;
    const std::string path = core::escapeControls(finding.path);
    // The path "a: b" comes out as "a:\x20b", which leaves the first ": " of the line to be the
    // separator written below. The test `i > 0` keeps `path[i - 1]` in range for a leading blank.
    for (std::size_t i = 0; i < path.size(); ++i)
        text += path[i] == ' ' && i > 0 && path[i - 1] == ':' ? std::string("\\x20") : std::string(1, path[i]);
    if (finding.line > 0)
        text += ":" + std::to_string(finding.line);
    text += ": " + std::string(severityName(finding.severity)) + ": ";
    return text + core::escapeControls(finding.message);
}

std::string summaryLine(const CheckReport& report)
{
    using core::countText;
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
        // The severity name goes in without jsonString because its three possible values need no
        // escaping; the path and the message can hold anything and do need it.
        json += "{\"path\": " + jsonString(f.path)
                + (isValidUtf8(f.path) ? "" : ", \"pathBytes\": " + jsonString(percentBytes(f.path))) + ", \"line\": " + (f.line > 0 ? std::to_string(f.line) : "null")
                + ", \"severity\": \"" + severityName(f.severity)
                + "\", \"message\": " + jsonString(f.message) + "}";
    }
    // With no findings the bracket closes at once, giving "[]" instead of an empty line between
    // the brackets.
    json += report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

} // namespace zarvel::cli
