#pragma once

// The anchor list's rules spelled out plainly, for fuzz targets to compare the program's
// lists with (written apart from the program's own text rules on purpose).

#include <string>

// A line without bytes 0..32 at both ends: the form a key line is compared in.
inline std::string trimmedCopy(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}
