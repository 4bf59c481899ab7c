/*
 * Turns the findings of a check run into plain text, GitHub commands, a JSON document or a SARIF
 * log. makeCheckOutput picks the writer; the caller then passes item() each item's findings in
 * order and calls finish() once. The line writers print straight away, while the document writer
 * collects findings and builds its document in finish(). Both document formats are assembled as
 * ordered JSON values, so keys appear in the order they are inserted. Each writer holds a
 * reference to the output stream, which must outlive it.
 */
#include "cli/CheckOutput.h"

#include "sheet/Json.h"
#include "core/check/CheckRules.h"

#include <nlohmann/json.hpp>

#ifndef ZARVEL_VERSION
// Used when the build defines no version; the value ends up as the driver's version in the SARIF
// log.
#define ZARVEL_VERSION "0"
#endif

namespace zarvel::cli {

using sheet::isValidUtf8;
using sheet::jsonString;
using sheet::percentBytes;
using sheet::urlPath;

namespace {

using Json = nlohmann::ordered_json;

// A JSON value on one line, ", " and ": " between its parts; strings by jsonString (bytes
// that are not UTF-8 become U+FFFD, control characters \u00XX).
std::string inlineJson(const Json& value)
{
    // Strings must not reach dump() below, which by default throws on invalid UTF-8. Containers
    // recurse, so this holds for nested values and, through jsonString, for keys too.
    if (value.is_string())
        return jsonString(value.get_ref<const std::string&>());
    if (value.is_object()) {
        std::string text = "{";
        for (auto it = value.begin(); it != value.end(); ++it)
            text += (it == value.begin() ? "" : ", ") + jsonString(it.key()) + ": " + inlineJson(it.value());
        return text + "}";
    }
    if (value.is_array()) {
        std::string text = "[";
        for (std::size_t i = 0; i < value.size(); ++i)
            text += (i ? ", " : "") + inlineJson(value[i]);
        return text + "]";
    }
    // Only numbers, booleans and null get this far.
    return value.dump();
}

Json findingJson(const Finding& f)
{
    Json json;
    // The raw bytes are stored here; invalid ones are replaced only when inlineJson writes the
    // string.
    json["path"] = f.path;
    if (!isValidUtf8(f.path))
        json["pathBytes"] = percentBytes(f.path);
    // A finding without a line keeps the key, with null as its value.
    json["line"] = f.line > 0 ? Json(f.line) : Json(nullptr);
    json["severity"] = core::severityName(f.severity);
    json["message"] = f.message;
    if (!f.rule.empty())
        json["rule"] = f.rule;
    if (!f.relatedPath.empty())
        json["related"] = Json{{"path", f.relatedPath}, {"line", f.relatedLine}};
    return json;
}

std::string documentJson(const CheckReport& report)
{
    Json document;
    // Zero marks the report of a single item folder, which has no "items" key.
    if (report.items > 0)
        document["items"] = report.items;
    document["frames"] = report.frames;
    document["errors"] = report.errors();
    document["warnings"] = report.warnings();
    // Top-level keys one per line, each finding on a line of its own.
    std::string text = "{";
    for (auto it = document.begin(); it != document.end(); ++it)
        text += std::string(it == document.begin() ? "\n" : ",\n") + "  " + jsonString(it.key()) + ": " + inlineJson(it.value());
    // The leading comma is valid even without "items", because "frames", "errors" and "warnings"
    // always come first.
    text += ",\n  \"findings\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i)
        text += (i ? ",\n    " : "\n    ") + inlineJson(findingJson(report.findings[i]));
    // With no findings the bracket closes on the same line, giving "findings": [].
    return text + (report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// A SARIF artifact location: a relative path as a relative URI reference, an absolute one
// as a file URI.
Json artifactLocation(const std::string& path)
{
    return Json{{"uri", path.rfind('/', 0) == 0 ? "file://" + urlPath(path) : urlPath(path)}};
}

Json physicalLocation(const std::string& path, long long line)
{
    Json location{{"artifactLocation", artifactLocation(path)}};
    // SARIF counts lines from 1, so without a line the location names the file alone.
    if (line > 0)
        location["region"] = Json{{"startLine", line}};
    return location;
}

const char* sarifLevel(core::Severity severity)
{
    return severity == core::Severity::Error ? "error" : severity == core::Severity::Warning ? "warning" : "note";
}

// Percent-encodes the characters that end a workflow command's part.
std::string githubEscaped(const std::string& text, bool property)
{
    // Each source character is looked at once, so the inserted percent signs are not escaped
    // again: "50%" and a newline become "50%25%0A". As a property "a:b,c" becomes "a%3Ab%2Cc"; as
    // a message it stays as it is.
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (property && c == ':')
            out += "%3A";
        else if (property && c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

class TextOutput : public CheckOutput {
public:
    explicit TextOutput(std::ostream& out) : m_out(out) {}
    void item(const std::vector<Finding>& findings) override
    {
        for (const Finding& finding : findings)
            m_out << findingLine(finding) << "\n";
    }
    void finish(const CheckReport&, const std::string& summary) override { m_out << summary << "\n"; }

private:
    std::ostream& m_out;
};

class GithubOutput : public CheckOutput {
public:
    explicit GithubOutput(std::ostream& out) : m_out(out) {}
    void item(const std::vector<Finding>& findings) override
    {
        for (const Finding& finding : findings)
            m_out << githubLine(finding) << "\n";
    }
    // The summary goes out as an ordinary log line, not as a workflow command.
    void finish(const CheckReport&, const std::string& summary) override { m_out << summary << "\n"; }

private:
    std::ostream& m_out;
};

// JSON and SARIF: the findings are kept to the end of the run.
class DocumentOutput : public CheckOutput {
public:
    DocumentOutput(std::ostream& out, bool sarif) : m_out(out), m_sarif(sarif) {}
    void item(const std::vector<Finding>& findings) override
    {
        // Copied, since the caller's vector need not live until finish().
        m_findings.insert(m_findings.end(), findings.begin(), findings.end());
    }
    void finish(const CheckReport& totals, const std::string&) override
    {
        // SARIF uses neither the counts nor the summary line.
        if (m_sarif) {
            m_out << sarifLog(m_findings);
            return;
        }
        CheckReport report = totals;
        // Replaces whatever findings the totals carry with the collected ones. This empties the
        // collection, so a second finish() would not report them again.
        report.findings = std::move(m_findings);
        m_out << reportJson(report);
    }

private:
    std::ostream& m_out;
    bool m_sarif;
    std::vector<Finding> m_findings;
};

} // namespace

std::string reportJson(const CheckReport& report)
{
    return documentJson(report);
}

std::string githubLine(const Finding& finding)
{
    const char* command = finding.severity == core::Severity::Error     ? "error"
                          : finding.severity == core::Severity::Warning ? "warning"
                                                                        : "notice";
    std::string line = std::string("::") + command + " file=" + githubEscaped(finding.path, true);
    if (finding.line > 0)
        line += ",line=" + std::to_string(finding.line);
    if (!finding.rule.empty())
        line += ",title=" + githubEscaped(finding.rule, true);
    return line + "::" + githubEscaped(finding.message, false);
}

std::string sarifLog(const std::vector<Finding>& findings)
{
    // Kept as a reference because ruleIndex below is computed from the address of this container's
    // data.
    const auto& rules = core::checkRules();
    Json ruleList = Json::array();
    for (const core::CheckRule& rule : rules)
        ruleList.push_back(Json{{"id", rule.id},
                                {"shortDescription", Json{{"text", rule.description}}},
                                {"defaultConfiguration", Json{{"level", sarifLevel(rule.severity)}}}});
    // Starting from an explicit array makes a run without findings write [] rather than null.
    Json results = Json::array();
    for (const Finding& f : findings) {
        Json result;
        // A finding whose rule is not in the table is still reported, just without ruleId and
        // ruleIndex.
        if (const core::CheckRule* rule = core::findCheckRule(f.rule)) {
            result["ruleId"] = rule->id;
            // The distance from the first rule, so findCheckRule must return a pointer into this
            // same container. It matches the position in ruleList, which was filled in the same
            // order: the third rule has index 2.
            result["ruleIndex"] = rule - rules.data();
        }
        // Taken from the finding, not the rule, so a severity that differs from the rule's default
        // is kept.
        result["level"] = sarifLevel(f.severity);
        result["message"] = Json{{"text", f.message}};
        result["locations"] = Json::array({Json{{"physicalLocation", physicalLocation(f.path, f.line)}}});
        if (!f.relatedPath.empty())
            result["relatedLocations"] = Json::array({Json{{"id", 1},
                                                           {"physicalLocation", physicalLocation(f.relatedPath, f.relatedLine)},
                                                           {"message", Json{{"text", "the frame's block in the anchor list"}}}}});
        results.push_back(std::move(result));
    }
    // Json::array is spelled out for the lists because nlohmann reads braces holding only
    // string-and-value pairs as an object.
    const Json log{
        {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
        {"version", "2.1.0"},
        {"runs", Json::array({Json{{"tool", Json{{"driver", Json{{"name", "zarvel-cli"},
                                                                 {"version", ZARVEL_VERSION},
                                                                 {"rules", ruleList}}}}},
                                   {"results", results}}})}};
    // The replace handler writes U+FFFD for invalid UTF-8 in a message, where the default would
    // throw and lose the whole log.
    return log.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::unique_ptr<CheckOutput> makeCheckOutput(CheckFormat format, std::ostream& out)
{
    // Text leaves the switch for the return at the end, which also serves any value outside the
    // enumerators.
    switch (format) {
    case CheckFormat::Github:
        return std::make_unique<GithubOutput>(out);
    case CheckFormat::Json:
        return std::make_unique<DocumentOutput>(out, false);
    case CheckFormat::Sarif:
        return std::make_unique<DocumentOutput>(out, true);
    case CheckFormat::Text:
        break;
    }
    return std::make_unique<TextOutput>(out);
}

} // namespace zarvel::cli
