#include "core/anchors/AnchorListWrite.h"

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorText.h"
#include "core/files/Failure.h"
#include "core/files/SafeFile.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace zarvel::core {

namespace {

using anchortext::TextLine;

// The digits of a magnitude in base 10 or 16 (letters in the given case), at least `width`
// of them.
std::string digitsOf(std::uint32_t magnitude, bool hex, bool lowerCase, std::size_t width)
{
    const char* letters = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    const std::uint32_t base = hex ? 16 : 10;
    std::string digits;
    do {
        digits.insert(digits.begin(), letters[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

// A value line with a new value in its old value text's notation (see the header). Fails
// as the reader does when the old value text is not an integer.
std::string rewrittenLine(std::string_view line, int value)
{
    const std::vector<std::size_t> offsets = anchortext::valueTextOffsets(line);
    std::string text;
    text.reserve(offsets.size());
    for (std::size_t offset : offsets)
        text += line[offset];
    const int old = parseIntegerValue(text);

    // The parts of the value text, as indices into it: blanks [0, signAt or numberAt),
    // the sign, the prefix [numberAt, digitsAt), the digits [digitsAt, end).
    const anchortext::ValueSyntax parts = anchortext::valueSyntax(text);
    const std::size_t signAt = parts.signAt;
    const std::size_t numberAt = parts.numberAt;
    const std::size_t digitsAt = parts.digitsAt;
    const char oldSign = signAt == std::string::npos ? '\0' : text[signAt];
    const bool hex = parts.hex();
    const std::string_view oldDigits = std::string_view(text).substr(digitsAt);

    const std::size_t letter = oldDigits.find_first_not_of("0123456789");
    const bool lowerCase = letter != std::string_view::npos && oldDigits[letter] >= 'a';
    const std::size_t width = (oldDigits.size() > 1 && oldDigits[0] == '0') ? oldDigits.size() : 1;
    const std::uint32_t pattern = static_cast<std::uint32_t>(value);
    std::string sign = value >= 0 && oldSign == '+' ? "+" : "";
    std::string digits;
    if (value < 0 && hex && oldSign != '-' && old < 0) {
        sign = oldSign == '+' ? "+" : ""; // a negative value spelled as its pattern stays so
        digits = digitsOf(pattern, true, lowerCase, width);
    } else {
        if (value < 0)
            sign = "-";
        digits = digitsOf(value < 0 ? 0u - pattern : pattern, hex, lowerCase, width);
    }

    // The line again, byte by byte: labels, blanks and prefix as they were, the new sign in
    // place of the old one (or before the prefix), the new digits in place of the first old
    // digit and no other old digit.
    std::string result;
    result.reserve(line.size() + sign.size() + digits.size());
    std::size_t k = 0; // index of the next value text character
    for (std::size_t p = 0; p < line.size(); ++p) {
        if (k >= offsets.size() || offsets[k] != p) {
            result += line[p];
            continue;
        }
        if (k == signAt) {
            result += sign;
        } else {
            if (k == numberAt && signAt == std::string::npos)
                result += sign;
            if (k < digitsAt)
                result += line[p];
            else if (k == digitsAt)
                result += digits;
        }
        ++k;
    }
    return result;
}

// The line end a list's added lines get: its first one, CR LF when it has none.
std::string_view lineEndStyle(std::string_view text)
{
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return "\r\n";
    if (text[end] == '\n')
        return "\n";
    return text.compare(end, 2, "\r\n") == 0 ? std::string_view("\r\n") : std::string_view("\r");
}

// The new bytes of a list, as stretches of the old bytes that stay and texts that are new,
// in order. Put together they are the new list; a save writes the stretches as they are,
// without first copying a long list into one new string.
class ListPieces {
public:
    void keep(std::string_view bytes)
    {
        if (!bytes.empty())
            m_pieces.push_back({bytes, kOld});
    }
    void add(std::string text)
    {
        if (text.empty())
            return;
        m_texts.push_back(std::move(text));
        m_pieces.push_back({{}, m_texts.size() - 1});
    }
    // The last byte so far; 0 when there is none.
    char back() const
    {
        if (m_pieces.empty())
            return '\0';
        return view(m_pieces.back()).back();
    }
    std::vector<std::string_view> views() const
    {
        std::vector<std::string_view> result;
        result.reserve(m_pieces.size());
        for (const Piece& piece : m_pieces)
            result.push_back(view(piece));
        return result;
    }
    std::string joined() const
    {
        std::size_t size = 0;
        for (const Piece& piece : m_pieces)
            size += view(piece).size();
        std::string result;
        result.reserve(size);
        for (const Piece& piece : m_pieces)
            result.append(view(piece));
        return result;
    }

private:
    static constexpr std::size_t kOld = static_cast<std::size_t>(-1);
    struct Piece {
        std::string_view old; // kept bytes, when `text` is kOld
        std::size_t text;     // else the index of the new text
    };
    std::string_view view(const Piece& piece) const { return piece.text == kOld ? piece.old : m_texts[piece.text]; }

    std::vector<Piece> m_pieces;
    std::vector<std::string> m_texts;
};

// Appends whole lines, each with the line end, after a line end for a text that does not
// end with one.
void appendLines(ListPieces& out, std::initializer_list<std::string> lines, std::string_view lineEnd)
{
    std::string added;
    const auto last = [&] { return added.empty() ? out.back() : added.back(); };
    if (last() != '\0' && last() != '\r' && last() != '\n')
        added += lineEnd;
    for (const std::string& line : lines) {
        // After a lone CR at the end, an empty line ended by a lone LF would join it into
        // one CR LF, and the line would vanish.
        if (line.empty() && last() == '\r' && lineEnd == "\n")
            added += "\r\n";
        else
            added.append(line).append(lineEnd);
    }
    out.add(std::move(added));
}

} // namespace

std::vector<std::string> anchorBlockLines(const std::string& fileName, AnchorCenters centers)
{
    return {frameKey(fileName), "CenterX: " + std::to_string(centers.x), "CenterY: " + std::to_string(centers.y)};
}

bool anchorListCanHoldKey(const std::string& fileName)
{
    return frameKey(fileName).find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

namespace {

// The list's new bytes as anchorListWithCenters describes them, in pieces.
ListPieces listWithCenters(std::optional<std::string_view> list, const std::string& fileName, AnchorCenters centers)
{
    if (!anchorListCanHoldKey(fileName))
        throw std::invalid_argument("no line of an anchor list can hold the frame key");
    const std::string_view bytes = list.value_or(std::string_view());
    const std::string_view text = anchortext::upToNul(bytes);
    const std::string_view afterText = bytes.substr(text.size());
    const std::string_view lineEnd = lineEndStyle(text);
    const std::vector<std::string> block = anchorBlockLines(fileName, centers);
    const std::string& key = block[0];
    const std::string& xLine = block[1];
    const std::string& yLine = block[2];

    ListPieces out;
    const std::size_t keyLineEnd = anchortext::findKeyLine(text, key);
    if (keyLineEnd == std::string_view::npos) {
        out.keep(text);
        appendLines(out, {key, xLine, yLine}, lineEnd);
        out.keep(afterText);
        return out;
    }

    anchortext::LineReader reader(text);
    reader.seek(keyLineEnd);
    TextLine line;
    reader.next(line); // the rest of the key line and its line end
    TextLine x;
    TextLine y;
    const bool hasX = reader.next(x);
    const bool hasY = hasX && reader.next(y);
    // Both lines are converted before anything is put together: a refused value fails.
    std::string newX = hasX ? rewrittenLine(x.textIn(text), centers.x) : std::string();
    std::string newY = hasY ? rewrittenLine(y.textIn(text), centers.y) : std::string();
    if (!hasX) {
        out.keep(text);
        appendLines(out, {xLine, yLine}, lineEnd);
    } else if (!hasY) {
        out.keep(text.substr(0, x.begin));
        out.add(std::move(newX));
        out.keep(text.substr(x.end));
        appendLines(out, {yLine}, lineEnd);
    } else {
        out.keep(text.substr(0, x.begin));
        out.add(std::move(newX));
        out.keep(text.substr(x.end, y.begin - x.end));
        out.add(std::move(newY));
        out.keep(text.substr(y.end));
    }
    out.keep(afterText);
    return out;
}

} // namespace

std::string anchorListWithCenters(std::optional<std::string_view> list, const std::string& fileName,
                                  AnchorCenters centers)
{
    return listWithCenters(list, fileName, centers).joined();
}

namespace {

// A value line to replace: its place in the text and its new text.
struct LineEdit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

} // namespace

std::string anchorListWithCenters(std::optional<std::string_view> list, const std::vector<FrameCenters>& frames)
{
    // The frames by key, each key once with its last values, in the order first given.
    std::vector<std::string> keys;
    std::vector<const std::string*> fileNames; // a file name of each key, for its block text
    std::vector<AnchorCenters> values;
    std::unordered_map<std::string, std::size_t> indexOf;
    for (const FrameCenters& frame : frames) {
        if (!anchorListCanHoldKey(frame.fileName))
            throw std::invalid_argument("no line of an anchor list can hold the frame key");
        const auto [at, added] = indexOf.emplace(frameKey(frame.fileName), keys.size());
        if (added) {
            keys.push_back(at->first);
            fileNames.push_back(&frame.fileName);
            values.push_back(frame.centers);
        } else {
            values[at->second] = frame.centers;
        }
    }
    const std::string_view bytes = list.value_or(std::string_view());
    const std::string_view text = anchortext::upToNul(bytes);
    const std::vector<std::size_t> keyLineEnds = anchortext::findKeyLines(text, keys);

    // Frame by frame, as the one-frame writer does them, where blocks are incomplete (the
    // text ends inside one) or share lines (one block's value line is another's key line):
    // the later frames then meet what the earlier ones wrote.
    const auto oneByOne = [&] {
        std::string result(bytes);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            for (const FrameCenters& frame : frames) {
                if (frameKey(frame.fileName) == keys[k]) {
                    result = anchorListWithCenters(list ? std::optional<std::string_view>(result) : std::nullopt,
                                                   frame.fileName, values[k]);
                    list = result;
                    break;
                }
            }
        }
        return result;
    };

    std::vector<LineEdit> edits;
    std::vector<std::size_t> missing;
    anchortext::LineReader reader(text);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keyLineEnds[k] == std::string_view::npos) {
            missing.push_back(k);
            continue;
        }
        reader.seek(keyLineEnds[k]);
        TextLine line;
        TextLine x;
        TextLine y;
        reader.next(line);
        if (!reader.next(x) || !reader.next(y))
            return oneByOne();
        std::string newX = rewrittenLine(x.textIn(text), values[k].x);
        std::string newY = rewrittenLine(y.textIn(text), values[k].y);
        edits.push_back({x.begin, x.end, std::move(newX)});
        edits.push_back({y.begin, y.end, std::move(newY)});
    }
    std::sort(edits.begin(), edits.end(), [](const LineEdit& a, const LineEdit& b) { return a.begin < b.begin; });
    // Two blocks share a line only where one's value line is the other's key line.
    for (std::size_t end : keyLineEnds) {
        const auto after = std::upper_bound(edits.begin(), edits.end(), end,
                                            [](std::size_t offset, const LineEdit& edit) { return offset < edit.begin; });
        if (after != edits.begin() && end <= std::prev(after)->end && end != std::string_view::npos)
            return oneByOne();
    }

    ListPieces out;
    std::size_t kept = 0;
    for (LineEdit& edit : edits) {
        out.keep(text.substr(kept, edit.begin - kept));
        out.add(std::move(edit.text));
        kept = edit.end;
    }
    out.keep(text.substr(kept));
    const std::string_view lineEnd = lineEndStyle(text);
    for (std::size_t k : missing) {
        const std::vector<std::string> block = anchorBlockLines(*fileNames[k], values[k]);
        appendLines(out, {block[0], block[1], block[2]}, lineEnd);
    }
    out.keep(bytes.substr(text.size()));
    return out.joined();
}

void writeCenters(const std::string& folder, const std::string& fileName, AnchorCenters centers,
                  const ProtectedFiles& protection)
{
    const std::string path = folder + "liste.txt";
    if (!anchorListCanHoldKey(fileName))
        throw failures::cannotCreateFile(path, EINVAL);
    const std::optional<AnchorList> list = AnchorList::readIfPresent(folder);
    const ListPieces pieces =
        listWithCenters(list ? std::optional<std::string_view>(list->bytes()) : std::nullopt, fileName, centers);
    writeFileSafely(path, pieces.views(), protection);
}

} // namespace zarvel::core
