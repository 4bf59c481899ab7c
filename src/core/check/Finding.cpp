/*
 * Builds the text pieces of findings, with quotedText relying on escapeControls to keep a quoted
 * name on one line.
 */
#include "core/check/Finding.h"

namespace zarvel::core {

std::string escapeControls(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed: bytes from 128 up would then be negative and be escaped as
        // controls.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) {
            result += c;
        } else if (c == '\t') {
            result += "\\t";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else {
            result += "\\x";
            // High half first: byte 27 gives 1 and 11, so "\x1B".
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        }
    }
    return result;
}

std::string quotedText(std::string_view text)
{
    return "\"" + escapeControls(text) + "\"";
}

std::string countText(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

} // namespace zarvel::core
