#pragma once

#include <string>

namespace zarvel::cli {

// A JSON string literal of the text; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

// The text with every byte that is not part of valid UTF-8 spelled "\xHH", so that names
// which print alike as JSON strings stay apart.
std::string spelledBytes(const std::string& text);

} // namespace zarvel::cli
