#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace zarvel::sheet {

// A JSON string literal of the text; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

// The text with every byte that is not part of valid UTF-8 spelled "\xHH", so that names
// which print alike as JSON strings stay apart.
std::string spelledBytes(const std::string& text);

// Whether every byte of the text is part of valid UTF-8.
bool isValidUtf8(const std::string& text);

// The bytes of a text, given back exactly by percent-decoding: '%' and every byte that is
// not part of valid UTF-8 written %HH (upper-case hex), the rest as it is.
std::string percentBytes(const std::string& text);

// A '/'-separated path as a relative URL reference to the same file: '%', '#', '?', blanks,
// control characters, backslashes, the characters a URL cannot hold ("<>[]^`{|}) and bytes that
// are not valid UTF-8 are percent-encoded, and so is ':' in the first segment (where it
// would read as a scheme); '/' and the rest, UTF-8 beyond ASCII included, stay.
std::string urlPath(const std::string& path);

// A JSON document as this program prints its files: objects down to `openDepth` levels
// (the whole document is level 0) one member a line, the arrays named in `openArrays` one
// item a line where they hold any, everything else on one line; strings as jsonString
// writes them (bytes that are not valid UTF-8 as U+FFFD), keys included. Ends in a line end.
std::string printJson(const nlohmann::ordered_json& document, int openDepth = 2,
                      const std::set<std::string>& openArrays = {});

// A value of such a document as printJson prints it at `depth` levels down (its first line
// not indented, no line end after it): the parts of a document printed apart, and joined,
// read as printJson prints the whole.
std::string printJsonAt(const nlohmann::ordered_json& value, int depth, int openDepth,
                        const std::set<std::string>& openArrays);

} // namespace zarvel::sheet
