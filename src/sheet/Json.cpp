/*
 * Escapes text for JSON, URLs and messages, and prints JSON documents with a chosen layout. The
 * text functions walk their input with utf8Length, whose 0 marks a byte outside valid UTF-8; they
 * handle that byte alone and resume at the next one, while isValidUtf8 stops there. Printing is
 * one recursion, printValue, which appends to a single string and passes keys and strings through
 * jsonString.
 */
#include "sheet/Json.h"

#include <cstdio>
#include <cstring>

namespace zarvel::sheet {

namespace {

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
std::size_t utf8Length(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so 2 bytes. A continuation
    // byte such as 0x80 matches no case and gives 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The size test must precede the loop, which reads up to i + length. Leads 0xC0 and 0xC1 could
    // only spell ASCII in two bytes, and leads above 0xF4 lie past U+10FFFF.
    if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2) || (length == 4 && lead > 0xF4))
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    // After 0xE0 a second byte below 0xA0 is an overlong form; after 0xED one from 0xA0 up is a
    // surrogate, U+D800 to U+DFFF.
    if (length == 3 && ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0)))
        return 0;
    // The same limits for four bytes: below 0x90 after 0xF0 is overlong, from 0x90 up after 0xF4
    // exceeds U+10FFFF.
    if (length == 4 && ((lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90)))
        return 0;
    return length;
}

// The text with `escaped(byte, offset)` ASCII bytes and every byte that is not part of
// valid UTF-8 written %HH.
template <class Escaped>
std::string percentEncoded(const std::string& text, Escaped escaped)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0 || (length == 1 && escaped(static_cast<unsigned char>(text[i]), i))) {
            // Exactly fits '%', two hex digits and the terminating null.
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(text[i]));
            out += code;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string percentBytes(const std::string& text)
{
    return percentEncoded(text, [](unsigned char c, std::size_t) { return c == '%'; });
}

std::string urlPath(const std::string& path)
{
    // Without a slash this is npos, so every ':' counts as in the first segment; "a:b/c:d" becomes
    // "a%3Ab/c:d".
    const std::size_t firstSlash = path.find('/');
    return percentEncoded(path, [firstSlash](unsigned char c, std::size_t at) {
        // strchr also finds the terminating null, but a zero byte is already caught by the first
        // test.
        return c <= 0x20 || c == 0x7F || std::strchr("%#?\\\"<>[]^`{|}", c) != nullptr
            || (c == ':' && at < firstSlash);
    });
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

std::string spelledBytes(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            char spelled[8];
            std::snprintf(spelled, sizeof spelled, "\\x%02X", static_cast<unsigned char>(text[i]));
            out += spelled;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

namespace {

void printValue(std::string& out, const nlohmann::ordered_json& value, int depth, int openDepth,
                const std::set<std::string>& openArrays, bool openArray)
{
    const std::string inner(std::size_t(depth + 1) * 2, ' ');
    const std::string outer(std::size_t(depth) * 2, ' ');
    if (value.is_object()) {
        const bool open = depth < openDepth;
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? (open ? "\n" + inner : "") : (open ? ",\n" + inner : ", ");
            first = false;
            out += jsonString(it.key()) + ": ";
            // Only a member's key can open an array, so that choice is made here and handed down.
            printValue(out, it.value(), depth + 1, openDepth, openArrays, openArrays.count(it.key()) > 0);
        }
        out += open ? "\n" + outer + "}" : "}";
    } else if (value.is_array()) {
        const bool open = openArray && !value.empty();
        out += '[';
        bool first = true;
        for (const nlohmann::ordered_json& item : value) {
            out += first ? (open ? "\n" + inner : "") : (open ? ",\n" + inner : ", ");
            first = false;
            // An array directly inside an array stays on one line, yet objects in it can still
            // open arrays by their own keys.
            printValue(out, item, depth + 1, openDepth, openArrays, false);
        }
        out += open ? "\n" + outer + "]" : "]";
    } else if (value.is_string()) {
        out += jsonString(value.get_ref<const std::string&>());
    } else {
        // Numbers, booleans and null get here; strings must not, since dump() by default throws on
        // invalid UTF-8.
        out += value.dump();
    }
}

} // namespace

// The depth sets both the indentation and the levels left to open: an object at depth 1 with
// openDepth 2 has members indented by 4 spaces and its closing brace by 2.
std::string printJsonAt(const nlohmann::ordered_json& value, int depth, int openDepth,
                        const std::set<std::string>& openArrays)
{
    std::string out;
    printValue(out, value, depth, openDepth, openArrays, false);
    return out;
}

std::string printJson(const nlohmann::ordered_json& document, int openDepth, const std::set<std::string>& openArrays)
{
    std::string out;
    printValue(out, document, 0, openDepth, openArrays, false);
    return out + "\n";
}

} // namespace zarvel::sheet
