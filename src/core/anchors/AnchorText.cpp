#include "core/anchors/AnchorText.h"

#include <numeric>
#include <unordered_map>

#include <string.h>

namespace zarvel::core::anchortext {

namespace {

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

// Drops from the offsets (of bytes of the line) every occurrence of the label in the text
// they spell, left to right, occurrences not overlapping.
void removeAll(std::string_view line, std::vector<std::size_t>& offsets, std::string_view label)
{
    std::size_t kept = 0;
    for (std::size_t k = 0; k < offsets.size();) {
        bool match = k + label.size() <= offsets.size();
        for (std::size_t j = 0; match && j < label.size(); ++j)
            match = line[offsets[k + j]] == label[j];
        if (match)
            k += label.size();
        else
            offsets[kept++] = offsets[k++];
    }
    offsets.resize(kept);
}

} // namespace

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

std::string_view upToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

bool LineReader::next(TextLine& line)
{
    if (m_pos >= m_text.size())
        return false;
    std::size_t end = m_pos;
    while (end < m_text.size() && !isLineBreak(m_text[end]))
        ++end;
    line.begin = m_pos;
    line.end = end;
    if (end == m_text.size())
        line.lineEnd = LineEnd::None;
    else if (m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n')
        line.lineEnd = LineEnd::CrLf;
    else
        line.lineEnd = m_text[end] == '\r' ? LineEnd::Cr : LineEnd::Lf;
    line.next = end + (line.lineEnd == LineEnd::None ? 0 : line.lineEnd == LineEnd::CrLf ? 2 : 1);
    m_pos = line.next;
    return true;
}

bool LineReader::next(std::string_view& line)
{
    TextLine offsets;
    if (!next(offsets))
        return false;
    line = offsets.textIn(m_text);
    return true;
}

std::vector<TextLine> lines(std::string_view text)
{
    std::vector<TextLine> result;
    LineReader reader(text);
    TextLine line;
    while (reader.next(line))
        result.push_back(line);
    return result;
}

// The key is searched for directly and each hit checked to stand alone on its line, which
// keeps a lookup in a list of thousands of blocks at the speed of a memory search. A key
// that is empty or holds a line break cannot be found that way and is compared line by line.
std::size_t findKeyLine(std::string_view text, std::string_view key)
{
    if (key.empty() || key.find_first_of("\r\n") != std::string_view::npos) {
        LineReader reader(text);
        TextLine line;
        while (reader.next(line)) {
            if (trimmed(line.textIn(text)) == key)
                return line.end;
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

std::vector<std::size_t> findKeyLines(std::string_view text, const std::vector<std::string>& keys)
{
    std::vector<std::size_t> ends(keys.size(), std::string_view::npos);
    // Each key's first index; a key given twice is found once and copied.
    std::unordered_map<std::string_view, std::size_t> wanted;
    wanted.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        wanted.emplace(keys[k], k);
    std::size_t left = wanted.size();
    LineReader reader(text);
    TextLine line;
    while (left > 0 && reader.next(line)) {
        const auto found = wanted.find(trimmed(line.textIn(text)));
        if (found != wanted.end() && ends[found->second] == std::string_view::npos) {
            ends[found->second] = line.end;
            --left;
        }
    }
    for (std::size_t k = 0; k < keys.size(); ++k)
        ends[k] = ends[wanted.at(keys[k])];
    return ends;
}

long long lineIndexAt(std::string_view text, std::size_t offset)
{
    LineReader reader(text);
    TextLine line;
    long long index = 0;
    while (reader.next(line)) {
        if (line.end >= offset)
            return index;
        ++index;
    }
    return index;
}

std::vector<std::size_t> valueTextOffsets(std::string_view line)
{
    std::vector<std::size_t> offsets(line.size());
    std::iota(offsets.begin(), offsets.end(), std::size_t(0));
    removeAll(line, offsets, "CenterY:");
    removeAll(line, offsets, "CenterX:");
    return offsets;
}

ValueSyntax valueSyntax(std::string_view text)
{
    ValueSyntax parts;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        parts.signAt = i++;
    parts.numberAt = i;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        i += 1;
    else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    parts.digitsAt = i;
    return parts;
}

std::string valueText(std::string_view line)
{
    std::string value;
    for (std::size_t offset : valueTextOffsets(line))
        value += line[offset];
    return value;
}

} // namespace zarvel::core::anchortext
