#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace zarvel::core {

// Errors make a frame fail in the editor, warnings make it show wrong; notes only name
// the cases a warning counts (a report shows them when asked to).
enum class Severity { Error, Warning, Note };

// One thing a check found wrong: a file, the anchor list's line where one applies (1-based,
// 0 for none), how bad it is and what it means for the editor.
// `rule` names its kind (CheckRules.h); a finding about a bitmap may name a related place
// as well, the frame's block in the item's anchor list.
struct Finding {
    Finding() = default;
    Finding(std::string path, long long line, Severity severity, std::string message, std::string rule = {})
        : path(std::move(path)), line(line), severity(severity), message(std::move(message)), rule(std::move(rule)) {}

    std::string path;
    long long line = 0;
    Severity severity = Severity::Warning;
    std::string message;
    std::string rule;
    std::string relatedPath; // empty for none
    long long relatedLine = 0;
};

// The text with its control characters (bytes 0..31 and 127) written as escapes: "\t",
// "\n", "\r", else "\xHH" (upper-case hex digits). Other bytes stay as they are. File
// names and list lines are shown so in findings, so that one finding stays one line.
std::string escapeControls(std::string_view text);

// A text from a file or a name inside a message: in double quotes, escaped as above.
std::string quotedText(std::string_view text);

// "1 pixel", "2 pixels": the count and the word, in the plural but for one.
std::string countText(std::size_t count, const char* what);

} // namespace zarvel::core
