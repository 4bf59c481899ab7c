#pragma once

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorText.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarvel::core {

// What the lines of an anchor list hold for one frame key, beside the lookup itself.
// Line numbers are 0-based line indices.
struct AnchorKeyLines {
    long long keyLine = -1;             // the line the lookup uses; -1 when the key is missing
    std::vector<long long> duplicates;  // later lines with the same key, never used
    long long nearMiss = -1;            // with the key missing: the first line that would
                                        // match if case, non-breaking spaces and a
                                        // byte-order mark were ignored; -1 for none
};

// A read-only view of an anchor list's lines for checking it: the mistakes that make a
// key silently miss. Lines and keys are read by the anchor text rules (AnchorText.h) that
// the lookup uses, so a key's line here is the line AnchorList::center reads.
class AnchorListLines {
public:
    explicit AnchorListLines(const AnchorList& list);

    // Whether line 0 begins with the UTF-8 byte-order mark (which stays part of the line).
    bool hasByteOrderMark() const { return m_byteOrderMark; }
    AnchorKeyLines linesOf(const std::string& fileName) const;
    // Where a line ends in the list's text (for AnchorList::valueAfterKeyLine).
    std::size_t lineEnd(long long index) const;
    // The text of a line, as read; empty past the end.
    std::string_view line(long long index) const;
    // How many lines the text has.
    long long lineCount() const { return static_cast<long long>(m_lines.size()); }

private:
    std::string_view m_text;
    std::vector<anchortext::TextLine> m_lines;
    std::unordered_map<std::string_view, long long> m_exact; // first line of each key
    std::unordered_map<long long, std::vector<long long>> m_later; // by first line: the later ones
    std::unordered_map<std::string, long long> m_loose; // first line of each loose form
    bool m_byteOrderMark = false;
};

// Whether a line holds the label "CenterX:" or "CenterY:" with its letters in any case: a
// line meant as a value line, whether or not the lookup removes its label.
bool holdsAnyLabel(std::string_view line);

} // namespace zarvel::core
