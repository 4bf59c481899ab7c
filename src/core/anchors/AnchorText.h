#pragma once

// The text rules of anchor lists, in one place for everything that reads or writes them:
// the lookup (AnchorList), the checker's line view (AnchorListLines) and the writer.
//
// A list is bytes. A NUL byte ends its text. Lines end at CR LF, a lone CR or a lone LF;
// the last line needs no line end, and a line end at the very end opens no new line.
// A UTF-8 byte-order mark stays part of line 0. A key line is compared with blanks and
// control characters (bytes 0..32) removed from both of its ends.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core::anchortext {

// Bytes 0..32: blanks and control characters, removed from both ends of a key.
inline bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text without blanks and control characters at both ends.
std::string_view trimmed(std::string_view text);

// The text as the rules see it: up to its first NUL byte, if any.
std::string_view upToNul(std::string_view text);

// How a line ends.
enum class LineEnd { None, CrLf, Lf, Cr };

// Where a line lies in its text, as byte offsets. The line's text is [begin, end), its
// line end [end, next); `next` is where the following line starts. A writer that replaces
// a part of a line's text keeps every other byte by copying around these offsets.
struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    LineEnd lineEnd = LineEnd::None;

    std::string_view textIn(std::string_view text) const { return text.substr(begin, end - begin); }
};

// Walks the lines of a text (cut at its first NUL) without copying them.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(upToNul(text)) {}
    // A text cut at its NUL already (AnchorList::text()), which is not searched again.
    enum CutAtNul { kCutAtNul };
    LineReader(std::string_view text, CutAtNul) : m_text(text) {}

    // The text walked: up to its first NUL byte.
    std::string_view text() const { return m_text; }

    // Continues at an offset: the start of a line, or the end of a line's text, from where
    // the next line read is the rest of that line (empty) with its line end.
    void seek(std::size_t offset) { m_pos = offset; }

    // The next line; false after the last one.
    bool next(TextLine& line);
    bool next(std::string_view& line);

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Every line of a text (cut at its first NUL), in order.
std::vector<TextLine> lines(std::string_view text);

// The end of the text of the first line (the offset of its line end, or of the text's
// end) whose trimmed text equals the key; npos for none. `text` must already be cut at
// its NUL (LineReader::text()). This is the line every lookup of the key uses.
std::size_t findKeyLine(std::string_view text, std::string_view key);

// findKeyLine for many keys in one pass over the text: for each key, the end of the text of
// the first line whose trimmed text equals it, npos for none.
std::vector<std::size_t> findKeyLines(std::string_view text, const std::vector<std::string>& keys);

// The 0-based index of the first line whose text ends at or after the offset (for the end
// of a line's text, that line); the number of lines when there is none.
long long lineIndexAt(std::string_view text, std::size_t offset);

// The value text of a value line: every "CenterY:" removed, then every "CenterX:" (left
// to right, occurrences not overlapping; the second pass may find a "CenterX:" that the
// first one joined).
std::string valueText(std::string_view line);

// The parts of a value text in the reader's syntax, as offsets into it: blanks (character
// 32 only), at most one sign ("+", "-"), an optional hexadecimal prefix ("$", "x", "X",
// "0x", "0X"), then what must be the digits. Every reader and writer of values splits the
// text here; whether the digits are digits is theirs to judge.
struct ValueSyntax {
    std::size_t signAt = std::string_view::npos; // the sign; npos when there is none
    std::size_t numberAt = 0; // after the blanks and the sign: the prefix, or the digits
    std::size_t digitsAt = 0; // after the prefix: the digits (the text's end when none)
    bool hex() const { return digitsAt > numberAt; }
};
ValueSyntax valueSyntax(std::string_view text);

// Where the value text's characters stand in the line: the offset of each, in order. The
// other bytes of the line are its labels. A writer changes a value through these.
std::vector<std::size_t> valueTextOffsets(std::string_view line);

} // namespace zarvel::core::anchortext
