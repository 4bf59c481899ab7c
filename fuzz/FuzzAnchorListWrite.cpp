// libFuzzer target: writing a frame's anchor values into any list. Either the reader then
// gives exactly the values written, and every byte outside the X and Y lines' value texts
// stayed (lines, line ends, labels, blanks, prefix, the bytes after a NUL), or the writer
// refused with the failure the reader meets on the old list.
// Input: one byte choosing the file name (and whether the list exists), four bytes CenterX,
// four bytes CenterY, then the list's bytes.

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"
#include "core/files/Failure.h"
#include "PlainAnchorReading.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace zarvel::core;

namespace {

// A line as a plain reading splits it: its text and its line end.
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> linesOf(const std::string& text)
{
    std::vector<Line> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        Line line;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n')
            line.text += text[i++];
        if (i < text.size()) {
            const std::size_t n = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            line.end = text.substr(i, n);
            i += n;
        }
        lines.push_back(line);
    }
    return lines;
}

// Marks the bytes of one label pass (left to right, not overlapping) among those still kept.
void removeLabel(const std::string& line, std::vector<bool>& kept, const std::string& label)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (kept[i])
            at.push_back(i);
    }
    for (std::size_t k = 0; k + label.size() <= at.size();) {
        bool match = true;
        for (std::size_t j = 0; match && j < label.size(); ++j)
            match = line[at[k + j]] == label[j];
        if (!match) {
            ++k;
            continue;
        }
        for (std::size_t j = 0; j < label.size(); ++j)
            kept[at[k + j]] = false;
        k += label.size();
    }
}

// A value line split into its labels (the bytes the reader removes) and its value text,
// and the value text without its sign and digits (blanks and prefix).
struct ValueLine {
    std::string labels;
    std::string value;
    std::string notation;
};

ValueLine valueLineOf(const std::string& line)
{
    std::vector<bool> kept(line.size(), true);
    removeLabel(line, kept, "CenterY:");
    removeLabel(line, kept, "CenterX:");
    ValueLine result;
    for (std::size_t i = 0; i < line.size(); ++i)
        (kept[i] ? result.value : result.labels) += line[i];
    std::size_t i = result.value.find_first_not_of(' ');
    result.notation = result.value.substr(0, i);
    if (i < result.value.size() && (result.value[i] == '+' || result.value[i] == '-'))
        ++i;
    if (result.value.compare(i, 2, "0x") == 0 || result.value.compare(i, 2, "0X") == 0)
        result.notation += result.value.substr(i, 2);
    else if (i < result.value.size() && std::strchr("$xX", result.value[i]))
        result.notation += result.value[i];
    return result;
}

// The reader's first failure on a list for a file name (X, then Y), empty for none.
std::string readerFailure(std::string_view list, const std::string& fileName)
{
    try {
        const AnchorList reader = AnchorList::fromText(list);
        reader.center(fileName, Axis::X);
        reader.center(fileName, Axis::Y);
    } catch (const Failure& f) {
        return f.what();
    }
    return "";
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9)
        return 0;
    static const char* const kNames[] = {"run_3.bmp", "k.bmp", "abcd", " \tk_.bmp", "K.bmp", "a\nb.bmp"};
    const std::string fileName = kNames[(data[0] & 0x7F) % std::size(kNames)];
    const bool exists = (data[0] & 0x80) == 0;
    AnchorCenters centers;
    std::memcpy(&centers.x, data + 1, 4);
    std::memcpy(&centers.y, data + 5, 4);
    const std::string list(reinterpret_cast<const char*>(data + 9), size - 9);
    const std::optional<std::string_view> listArg = exists ? std::optional<std::string_view>(list) : std::nullopt;

    std::string result;
    try {
        result = anchorListWithCenters(listArg, fileName, centers);
    } catch (const std::invalid_argument&) {
        check(!anchorListCanHoldKey(fileName));
        return 0;
    } catch (const Failure& f) {
        // Refused only what the reader refuses.
        const std::string failure = f.what();
        check(exists && failure == readerFailure(list, fileName));
        check(failure.rfind("List index", 0) != 0);
        return 0;
    }
    check(anchorListCanHoldKey(fileName));

    const AnchorList readBack = AnchorList::fromText(result);
    check(readBack.center(fileName, Axis::X) == centers.x);
    check(readBack.center(fileName, Axis::Y) == centers.y);

    // The bytes from a NUL on stay, and so do all lines but the frame's value lines.
    const std::string oldText = exists ? list.substr(0, list.find('\0')) : std::string();
    const std::string newText = result.substr(0, result.find('\0'));
    check(result.substr(newText.size()) == (exists ? list.substr(oldText.size()) : std::string()));
    const std::vector<Line> oldLines = linesOf(oldText);
    const std::vector<Line> newLines = linesOf(newText);
    const std::string key = frameKey(fileName);
    std::size_t keyLine = 0;
    while (keyLine < oldLines.size() && trimmedCopy(oldLines[keyLine].text) != key)
        ++keyLine;
    if (keyLine == oldLines.size()) {
        check(newText.compare(0, oldText.size(), oldText) == 0); // a block added after the text
        return 0;
    }
    check(newLines.size() == std::max(oldLines.size(), keyLine + 3));
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
        const Line& was = oldLines[i];
        const Line& is = newLines[i];
        // The last old line gains a line end when lines are added after it.
        const bool lastCompleted = i + 1 == oldLines.size() && newLines.size() > oldLines.size() && was.end.empty();
        check(was.end == is.end || lastCompleted);
        if (i != keyLine + 1 && i != keyLine + 2) {
            check(was.text == is.text);
            continue;
        }
        const ValueLine before = valueLineOf(was.text);
        const ValueLine after = valueLineOf(is.text);
        check(before.labels == after.labels && before.notation == after.notation);
    }
    return 0;
}
