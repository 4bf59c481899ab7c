/*
 * Looks up the anchor numbers of a frame in the text of "liste.txt". A file name becomes a key,
 * the key gives the offset where its line ends, and the value is parsed from the first or second
 * line after that offset. An AnchorList finds the offset through an index filled at the first
 * lookup, while ReadCenter searches the text of a freshly read list; both then go through
 * valueAfterKeyLine and parseIntegerValue. Copies of a list share its bytes and its index, and the
 * index's keys are views into those bytes.
 */
#include "core/anchors/AnchorList.h"

#include "core/anchors/AnchorText.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

namespace zarvel::core {

using anchortext::LineReader;

namespace {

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

} // namespace

std::string frameKey(const std::string& fileName)
{
    // For names shorter than four characters, size() - 4 would wrap around and substr would keep
    // the whole name; the test makes their key empty instead.
    std::string key = fileName.size() <= 4 ? std::string() : fileName.substr(0, fileName.size() - 4);
    for (char& c : key) {
        if (c == '_')
            c = ':';
    }
    return std::string(anchortext::trimmed(key));
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> result;
    for (const anchortext::TextLine& line : anchortext::lines(text))
        result.emplace_back(line.textIn(text));
    return result;
}

int parseIntegerValue(const std::string& text)
{
    // Builds the failure without throwing it, so that every exit below reports the whole text and
    // not just the character it stopped at.
    const auto fail = [&text]() { return failures::notValidInteger(text); };
    const anchortext::ValueSyntax parts = anchortext::valueSyntax(text);
    const bool negative = parts.signAt != std::string_view::npos && text[parts.signAt] == '-';
    const bool hex = parts.hex();
    std::size_t i = parts.digitsAt;
    if (i >= text.size())
        throw fail(); // no digit at all

    // The range is checked after each digit, so value is at most 0xFFFFFFFF before the next
    // multiplication and 64 bits cannot overflow, however many digits follow.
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
        // Unsigned negation wraps modulo 2^32: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 0 -
        // 0xFFFFFFFF = 1.
        std::uint32_t pattern = static_cast<std::uint32_t>(value);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" fails.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw fail();
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > limit)
            throw fail();
    }
    // Negated in 64 bits, because the magnitude 2147483648 does not fit an int before its sign is
    // applied.
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value)
                                              : static_cast<std::int64_t>(value);
    return static_cast<int>(signedValue);
}

// The end of the first line of each key, filled at the first lookup.
struct AnchorList::KeyIndex {
    std::once_flag built;
    std::unordered_map<std::string_view, std::size_t> firstLineEnd;
};

// The members are initialised in the order the class declares them: m_textSize reads m_data and
// m_size, so it must stay declared after both. The parameter `data` is already moved from by then.
AnchorList::AnchorList(std::shared_ptr<char[]> data, std::size_t size)
    : m_data(std::move(data))
    , m_size(size)
    , m_textSize(anchortext::upToNul({m_data.get(), m_size}).size())
    , m_index(std::make_shared<KeyIndex>())
{
}

AnchorList AnchorList::read(const std::string& folder)
{
    // The name is appended directly, so `folder` must bring its own trailing separator.
    FileBytes bytes = readRegularFile(folder + "liste.txt", failures::cannotOpenFile);
    return AnchorList(std::shared_ptr<char[]>(bytes.data.release()), bytes.size);
}

std::optional<AnchorList> AnchorList::readIfPresent(const std::string& folder)
{
    struct stat info;
    // Only a file that does not exist gives nullopt. Any other stat failure goes on to read(),
    // which reports what it meets itself.
    if (::stat((folder + "liste.txt").c_str(), &info) != 0 && errno == ENOENT)
        return std::nullopt;
    return read(folder);
}

AnchorList AnchorList::fromText(std::string_view text)
{
    std::shared_ptr<char[]> data(new char[text.size() + 1]);
    if (!text.empty()) // an empty view may have no data at all
        std::memcpy(data.get(), text.data(), text.size());
    return AnchorList(std::move(data), text.size());
}

std::size_t AnchorList::keyLineEnd(std::string_view key) const
{
    // Every line under its trimmed text, the first of each kept: the line findKeyLine gives.
    // A key with a line break is on no line, and no line's text holds one either.
    std::call_once(m_index->built, [this] {
        // The stored views point into the shared bytes, not into this object, so they stay valid
        // for the other copies when this one is destroyed. Should the fill throw, call_once lets
        // the next lookup run it again.
        LineReader reader(text(), LineReader::kCutAtNul);
        anchortext::TextLine line;
        while (reader.next(line))
            m_index->firstLineEnd.try_emplace(anchortext::trimmed(line.textIn(text())), line.end);
    });
    const auto found = m_index->firstLineEnd.find(key);
    return found == m_index->firstLineEnd.end() ? std::string_view::npos : found->second;
}

int AnchorList::center(const std::string& fileName, Axis axis) const
{
    const std::size_t end = keyLineEnd(frameKey(fileName));
    if (end == std::string_view::npos)
        return 0;
    return valueAfterKeyLine(end, axis);
}

int AnchorList::valueAfterKeyLine(std::size_t keyLineEnd, Axis axis) const
{
    LineReader reader(text(), LineReader::kCutAtNul);
    reader.seek(keyLineEnd);
    std::string_view line;
    reader.next(line); // the rest of the key line and its line end

    // For Y the X line is stepped over without being parsed, so a malformed X value fails only a
    // lookup of X.
    const int distance = axis == Axis::X ? 1 : 2;
    for (int step = 0; step < distance; ++step) {
        if (!reader.next(line))
            throw failures::listIndexOutOfBounds(
                static_cast<int>(anchortext::lineIndexAt(reader.text(), keyLineEnd) + distance));
    }
    return parseIntegerValue(anchortext::valueText(line));
}

AnchorListOnce::AnchorListOnce(const std::string& folder)
{
    // Only a Failure is kept for later, as its message; other exceptions leave the constructor.
    // Afterwards an empty m_list means that m_failure holds the message get() throws.
    try {
        m_list = AnchorList::read(folder);
    } catch (const Failure& failure) {
        m_failure = failure.what();
    }
}

const AnchorList& AnchorListOnce::get() const
{
    if (!m_list)
        throw Failure(m_failure);
    return *m_list;
}

int ReadCenter(const std::string& folder, const std::string& fileName, Axis axis)
{
    // One lookup in a list read for it alone: a search of its text costs less than an index.
    const AnchorList list = AnchorList::read(folder);
    // Searches the same NUL-cut text that valueAfterKeyLine walks, so the offset found here is
    // valid there.
    const std::size_t keyLineEnd = anchortext::findKeyLine(list.text(), frameKey(fileName));
    if (keyLineEnd == std::string_view::npos)
        return 0;
    return list.valueAfterKeyLine(keyLineEnd, axis);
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
