#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel::core {

// Errors make a frame fail in the editor, warnings make it show wrong; notes only name
// the cases a warning counts (a report shows them when asked to).
enum class Severity { Error, Warning, Note };

// One thing a check found wrong: a file, the anchor list's line where one applies (1-based,
// 0 for none), how bad it is and what it means for the editor.
struct Finding {
    std::string path;
    long long line = 0;
    Severity severity = Severity::Warning;
    std::string message;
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
