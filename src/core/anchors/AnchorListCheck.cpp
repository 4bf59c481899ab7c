/*
 * Indexes every line of an anchor list twice, by its trimmed text and by a looser form, to tell
 * which line a frame's key uses, which later lines repeat it, or which line nearly matches. The
 * constructor does all the indexing, and linesOf then only looks up. Lines and exact keys are
 * views into the list's bytes, so the list or a copy of it must outlive this object.
 */
#include "core/anchors/AnchorListCheck.h"

namespace zarvel::core {

using anchortext::trimmed;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// The form a key is recognised in by eye: also without a byte-order mark and
// non-breaking spaces (UTF-8 or 8-bit) at the ends, and with ASCII letters in lower case.
std::string loose(std::string_view text)
{
    // One removal can expose another, so passes repeat until one removes nothing. For a byte-order
    // mark, a blank and a non-breaking space before "run:3", the first pass takes the mark, the
    // second the other two, and the third ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        text = trimmed(text);
        for (std::string_view mark : {kByteOrderMark, kNoBreakSpace, std::string_view("\xA0")}) {
            if (text.substr(0, mark.size()) == mark) {
                text.remove_prefix(mark.size());
                changed = true;
            }
            // The size test comes first because the subtraction would wrap for a text shorter than
            // the mark.
            if (text.size() >= mark.size() && text.substr(text.size() - mark.size()) == mark) {
                text.remove_suffix(mark.size());
                changed = true;
            }
        }
    }
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

} // namespace

AnchorListLines::AnchorListLines(const AnchorList& list)
    : m_text(list.text())
    , m_lines(anchortext::lines(m_text))
{
    m_byteOrderMark = !m_lines.empty() && line(0).substr(0, kByteOrderMark.size()) == kByteOrderMark;
    m_exact.reserve(m_lines.size());
    m_loose.reserve(m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const long long index = static_cast<long long>(i);
        const auto [first, isNew] = m_exact.try_emplace(trimmed(line(index)), index);
        if (!isNew)
            m_later[first->second].push_back(index);
        m_loose.try_emplace(loose(line(index)), index);
    }
}

AnchorKeyLines AnchorListLines::linesOf(const std::string& fileName) const
{
    AnchorKeyLines result;
    const std::string key = frameKey(fileName);
    const auto exact = m_exact.find(key);
    if (exact != m_exact.end()) {
        result.keyLine = exact->second;
        if (const auto later = m_later.find(exact->second); later != m_later.end())
            result.duplicates = later->second;
        return result;
    }
    // Reached only without an exact match, so keyLine and nearMiss are never both set. Both sides
    // are loosened: the key "run:3" finds a line "RUN:3".
    const auto near = m_loose.find(loose(key));
    if (near != m_loose.end())
        result.nearMiss = near->second;
    return result;
}

std::size_t AnchorListLines::lineEnd(long long index) const
{
    // Takes any index, also the -1 of a missing key, and gives the text's end for those outside
    // the list.
    if (index < 0 || index >= static_cast<long long>(m_lines.size()))
        return m_text.size();
    return m_lines[static_cast<std::size_t>(index)].end;
}

std::string_view AnchorListLines::line(long long index) const
{
    if (index < 0 || index >= static_cast<long long>(m_lines.size()))
        return {};
    return m_lines[static_cast<std::size_t>(index)].textIn(m_text);
}

bool holdsAnyLabel(std::string_view line)
{
    static constexpr std::string_view kLabels[] = {"centerx:", "centery:"};
    // The 8 is the length of both labels; a label of another length needs a different bound.
    // Adding on the left avoids an unsigned wrap for lines under 8 characters.
    for (std::size_t at = 0; at + 8 <= line.size(); ++at) {
        for (std::string_view label : kLabels) {
            std::size_t k = 0;
            for (; k < label.size(); ++k) {
                const char c = line[at + k];
                // Only the line's letters are lowered, so the entries of kLabels must be in lower
                // case to match.
                if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != label[k])
                    break;
            }
            if (k == label.size())
                return true;
        }
    }
    return false;
}

} // namespace zarvel::core
