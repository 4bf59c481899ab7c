#pragma once

#include <string>

namespace zarvel::cli {

// A JSON string literal of the text; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

} // namespace zarvel::cli
