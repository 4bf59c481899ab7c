#include "core/AnchorList.h"

#include "core/Failure.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Walks the lines of a text without copying them (the rules of splitLines).
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : m_text(text.substr(0, text.find('\0')))
    {
    }

    std::string_view text() const { return m_text; }
    void seek(std::size_t pos) { m_pos = pos; }

    bool next(std::string_view& line)
    {
        if (m_pos >= m_text.size())
            return false;
        std::size_t end = m_pos;
        while (end < m_text.size() && m_text[end] != '\r' && m_text[end] != '\n')
            ++end;
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        if (m_pos < m_text.size()) {
            if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
                m_pos += 2;
            else
                m_pos += 1;
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// The first occurrence of a non-empty needle at or after `from` (the C library's search,
// much faster than a character-by-character one on long texts).
std::size_t find(std::string_view text, std::string_view needle, std::size_t from)
{
    if (from >= text.size())
        return std::string_view::npos;
    const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
}

// The end (offset of its line break, or of the text's end) of the first line whose text,
// without blanks and control characters at both ends, equals the key; npos for none.
// The key is searched for directly and each hit checked to stand alone on its line, which
// keeps a lookup in a list of thousands of blocks at the speed of a memory search.
std::size_t findKeyLine(std::string_view text, std::string_view key)
{
    if (key.empty() || key.find_first_of("\r\n") != std::string_view::npos) {
        LineReader reader(text);
        std::string_view line;
        while (reader.next(line)) {
            if (trimmed(line) == key)
                return static_cast<std::size_t>(line.data() - text.data()) + line.size();
        }
        return std::string_view::npos;
    }
    for (std::size_t hit = find(text, key, 0); hit != std::string_view::npos; hit = find(text, key, hit + 1)) {
        bool alone = true;
        for (std::size_t b = hit; alone && b > 0 && !isLineBreak(text[b - 1]); --b)
            alone = isBlankOrControl(text[b - 1]);
        std::size_t end = hit + key.size();
        for (; alone && end < text.size() && !isLineBreak(text[end]); ++end)
            alone = isBlankOrControl(text[end]);
        if (alone)
            return end;
    }
    return std::string_view::npos;
}

// The 0-based index of the line that holds the given offset.
long long lineIndexAt(std::string_view text, std::size_t offset)
{
    LineReader reader(text);
    std::string_view line;
    long long index = 0;
    while (reader.next(line)) {
        if (static_cast<std::size_t>(line.data() - text.data()) + line.size() >= offset)
            return index;
        ++index;
    }
    return index;
}

std::string removeAll(std::string_view text, std::string_view label)
{
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = text.find(label, pos);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(pos, found - pos));
        pos = found + label.size();
    }
    result.append(text.substr(pos));
    return result;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a file, in a buffer that is not cleared first: a list of thousands of
// blocks is read four times for every item switch.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

FileBytes readWholeFile(const std::string& path)
{
    // Opened without blocking, so that a FIFO without a writer cannot hold the editor,
    // and read only when it is a regular file: a FIFO, socket or device could block or
    // never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw failures::cannotOpenFile(path, errno);
    struct stat info;
    int refusal = 0;
    if (::fstat(fd, &info) != 0)
        refusal = errno;
    else if (S_ISDIR(info.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refusal = ENOTSUP;
    if (refusal != 0) {
        ::close(fd);
        throw failures::cannotOpenFile(path, refusal);
    }
    // One byte more than its size is asked for, so that a single read both takes it all
    // and shows that it ended.
    FileBytes bytes;
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    bytes.data.reset(new char[capacity]);
    for (;;) {
        if (bytes.size == capacity) { // the file grew meanwhile
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw failures::cannotOpenFile(path, err);
        }
        if (n == 0)
            break;
        bytes.size += static_cast<std::size_t>(n);
        if (bytes.size < capacity)
            break; // a short read of a regular file ends at its end
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::string frameKey(const std::string& fileName)
{
    std::string key = fileName.size() <= 4 ? std::string() : fileName.substr(0, fileName.size() - 4);
    for (char& c : key) {
        if (c == '_')
            c = ':';
    }
    return std::string(trimmed(key));
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    LineReader reader(text);
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

int parseIntegerValue(const std::string& text)
{
    const auto fail = [&text]() { return failures::notValidInteger(text); };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        throw fail(); // no digit at all

    std::uint64_t value = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                throw fail();
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFull)
                throw fail();
        }
        std::uint32_t pattern = static_cast<std::uint32_t>(value);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw fail();
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > limit)
            throw fail();
    }
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value)
                                              : static_cast<std::int64_t>(value);
    return static_cast<int>(signedValue);
}

AnchorList AnchorList::read(const std::string& folder)
{
    AnchorList list;
    FileBytes bytes = readWholeFile(folder + "liste.txt");
    list.m_size = bytes.size;
    list.m_data = std::shared_ptr<char[]>(bytes.data.release());
    return list;
}

AnchorList AnchorList::fromText(std::string_view text)
{
    AnchorList list;
    list.m_size = text.size();
    list.m_data = std::shared_ptr<char[]>(new char[text.size() + 1]);
    if (!text.empty()) // an empty view may have no data at all
        std::memcpy(list.m_data.get(), text.data(), text.size());
    return list;
}

std::string_view AnchorList::text() const
{
    return LineReader({m_data.get(), m_size}).text();
}

int AnchorList::center(const std::string& fileName, Axis axis) const
{
    const std::size_t keyLineEnd = findKeyLine(text(), frameKey(fileName));
    if (keyLineEnd == std::string_view::npos)
        return 0;
    return valueAfterKeyLine(keyLineEnd, axis);
}

int AnchorList::valueAfterKeyLine(std::size_t keyLineEnd, Axis axis) const
{
    LineReader reader(text());
    reader.seek(keyLineEnd);
    std::string_view line;
    reader.next(line); // the rest of the key line and its line end

    const int distance = axis == Axis::X ? 1 : 2;
    for (int step = 0; step < distance; ++step) {
        if (!reader.next(line))
            throw failures::listIndexOutOfBounds(
                static_cast<int>(lineIndexAt(reader.text(), keyLineEnd) + distance));
    }
    const std::string value = removeAll(removeAll(line, "CenterY:"), "CenterX:");
    return parseIntegerValue(value);
}

int ReadCenter(const std::string& folder, const std::string& fileName, Axis axis)
{
    return AnchorList::read(folder).center(fileName, axis);
}

int ReadCenterX(const std::string& folder, const std::string& fileName)
{
    return ReadCenter(folder, fileName, Axis::X);
}

int ReadCenterY(const std::string& folder, const std::string& fileName)
{
    return ReadCenter(folder, fileName, Axis::Y);
}

} // namespace zarvel::core
