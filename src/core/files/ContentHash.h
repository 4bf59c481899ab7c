#pragma once

// A fast hash of file contents (xxHash's XXH3, 64 bits): what a build records of each file
// it wrote and keys its cache by, so that a file is known unchanged without keeping it.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvel::core {

// The hash of the bytes as 16 lower-case hexadecimal digits.
std::string contentHash(std::string_view bytes);

// A hash of many parts fed in turn; each part is framed by its length, so that "ab" + "c"
// and "a" + "bc" differ.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add(std::string_view part);
    std::string hex() const;

private:
    void* m_state;
};

} // namespace zarvel::core
