// libFuzzer target: the anchor lookup on any list text and file name gives exactly what a
// plain line-by-line reading of the list gives (value, missing key as 0, or the same failure),
// and the checker's line view finds the key on the very line the lookup reads.
// Input: one byte choosing X or Y, the file name up to the first '/', then the list text.

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListCheck.h"
#include "core/anchors/AnchorText.h"
#include "core/files/Failure.h"
#include "PlainAnchorReading.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace zarvel::core;

namespace {

std::string withoutLabel(std::string text, const std::string& label)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, label.size(), label) == 0) {
            i += label.size();
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

// The value text rules, spelled out digit by digit; nullopt where the text breaks them.
std::optional<int> referenceValue(const std::string& text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    }
    const std::string digits = text.substr(std::min(i, text.size()));
    if (digits.empty())
        return std::nullopt;
    const std::string valid = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.find_first_not_of(valid) != std::string::npos)
        return std::nullopt;
    const std::size_t significant = digits.find_first_not_of('0');
    const std::string number = significant == std::string::npos ? "0" : digits.substr(significant);
    if (number.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    const std::uint64_t value = std::stoull(number, nullptr, base);
    if (base == 16) {
        const std::uint32_t pattern = negative ? 0u - std::uint32_t(value) : std::uint32_t(value);
        return static_cast<std::int32_t>(pattern);
    }
    if (value > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<int>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Axis axis = (data[0] & 1) ? Axis::Y : Axis::X;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t slash = rest.find('/');
    const std::string fileName(rest.substr(0, slash));
    const std::string_view text = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);

    // What a line-by-line reading gives.
    std::string expectedFailure;
    int expected = 0;
    const std::string key = frameKey(fileName);
    const std::vector<std::string> lines = splitLines(std::string(text));
    long long keyLine = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmedCopy(lines[i]) != key)
            continue;
        keyLine = static_cast<long long>(i);
        const std::size_t valueLine = i + (axis == Axis::X ? 1 : 2);
        if (valueLine >= lines.size()) {
            expectedFailure = failures::listIndexOutOfBounds(static_cast<int>(valueLine)).what();
        } else {
            const std::string value = withoutLabel(withoutLabel(lines[valueLine], "CenterY:"), "CenterX:");
            if (const std::optional<int> parsed = referenceValue(value))
                expected = *parsed;
            else
                expectedFailure = failures::notValidInteger(value).what();
        }
        break;
    }

    const AnchorList list = AnchorList::fromText(text);
    std::string failure;
    int result = 0;
    try {
        result = list.center(fileName, axis);
    } catch (const Failure& f) {
        failure = f.what();
    }
    if (failure != expectedFailure || (failure.empty() && result != expected))
        std::abort();

    // The checker's line view: the same key line, at the offset where the lookup finds it,
    // and through it the same value or failure.
    const AnchorListLines view(list);
    const AnchorKeyLines found = view.linesOf(fileName);
    if (found.keyLine != keyLine)
        std::abort();
    const std::size_t lookupLineEnd = anchortext::findKeyLine(list.text(), key);
    if (lookupLineEnd != (keyLine < 0 ? std::string_view::npos : view.lineEnd(keyLine)))
        std::abort();
    if (keyLine >= 0) {
        std::string viewFailure;
        int viewResult = 0;
        try {
            viewResult = list.valueAfterKeyLine(view.lineEnd(keyLine), axis);
        } catch (const Failure& f) {
            viewFailure = f.what();
        }
        if (viewFailure != failure || viewResult != result)
            std::abort();
    }
    return 0;
}
