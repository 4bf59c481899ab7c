#pragma once

#include <string>

namespace zarvel::core {

enum class Severity { Error, Warning };

// One thing a check found wrong: a file, the anchor list's line where one applies (1-based,
// 0 for none), how bad it is and what it means for the editor.
struct Finding {
    std::string path;
    long long line = 0;
    Severity severity = Severity::Warning;
    std::string message;
};

} // namespace zarvel::core
