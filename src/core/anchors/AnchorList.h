#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// The key under which a bitmap's anchor block stands in "liste.txt": the file name
// without its last four characters (the ".bmp"), every '_' made ':', and characters
// 0..32 removed from both ends. run_3.bmp gives "run:3".
std::string frameKey(const std::string& fileName);

// The lines of an anchor list: split at CR LF, a lone CR and a lone LF; the last line
// needs no line end; a NUL byte ends the text. A byte-order mark stays part of line 0.
std::vector<std::string> splitLines(const std::string& text);

// The integer of an anchor value text: blanks (character 32 only), at most one sign,
// then decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X", then
// nothing. Decimal values must fit 32 bits signed; hexadecimal ones up to 0xFFFFFFFF
// are taken as the 32-bit pattern, and a sign negates that pattern.
// Fails with "'<text>' is not a valid integer value".
int parseIntegerValue(const std::string& text);

enum class Axis { X, Y };

// An anchor list read once, for looking up many frames by the rules of ReadCenter. The
// first lookup indexes every line by its key (its trimmed text), so that each later one
// costs the same however long the list is; copies share the bytes and the index, which is
// built once also when several threads look up at the same time.
class AnchorList {
public:
    // Reads folder + "liste.txt". Fails with "Cannot open file ...".
    static AnchorList read(const std::string& folder);
    // Reads folder + "liste.txt" as read() does; nullopt when the file does not exist.
    static std::optional<AnchorList> readIfPresent(const std::string& folder);
    // An anchor list of the given text (as if read from a file holding those bytes).
    static AnchorList fromText(std::string_view text);

    // The value of a frame as ReadCenter gives it; the same failures but the open one.
    int center(const std::string& fileName, Axis axis) const;

    // The value of the block whose key line ends at offset `keyLineEnd` of text() (its line
    // break, or the text's end), by the rules and failures of center().
    int valueAfterKeyLine(std::size_t keyLineEnd, Axis axis) const;

    // Where the text of the line lookups of `key` use ends (anchortext::findKeyLine on
    // text()): through the index.
    std::size_t keyLineEnd(std::string_view key) const;

    // The text as looked up: up to a NUL byte, if any.
    std::string_view text() const { return {m_data.get(), m_textSize}; }
    // All bytes of the list, also those after a NUL byte.
    std::string_view bytes() const { return {m_data.get(), m_size}; }

private:
    struct KeyIndex;

    AnchorList(std::shared_ptr<char[]> data, std::size_t size);

    std::shared_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_textSize = 0; // up to the first NUL byte
    std::shared_ptr<KeyIndex> m_index;
};

// An anchor list read once, or the failure of reading it, given again at every use as the
// editor's switch would meet it.
class AnchorListOnce {
public:
    explicit AnchorListOnce(const std::string& folder);
    // The list; fails with the failure of reading it.
    const AnchorList& get() const;

private:
    std::optional<AnchorList> m_list;
    std::string m_failure;
};

// The anchor value of a bitmap from folder + "liste.txt": the line after the first line
// that equals the frame key (trimmed of characters 0..32) for X, the second line after it
// for Y, with every "CenterY:" then every "CenterX:" removed. A missing key gives 0.
// Fails with "Cannot open file ...", "List index out of bounds (n)" when the value line
// is missing, or "'...' is not a valid integer value". The list is read again every call.
int ReadCenter(const std::string& folder, const std::string& fileName, Axis axis);
int ReadCenterX(const std::string& folder, const std::string& fileName);
int ReadCenterY(const std::string& folder, const std::string& fileName);

} // namespace zarvel::core
