#pragma once

// Writing a frame's anchor values into an anchor list ("liste.txt"), by the reader's text
// rules (AnchorText.h), so that the reader (AnchorList) gives back exactly what was written.
//
// The lines a value is written to are the lines the reader reads: the first line whose
// text, trimmed of bytes 0..32, equals the frame key is the key line; the line after it is
// the X line, the second line after it the Y line.
//
// The value text of a value line is what the reader converts: the line (without its line
// end) with every "CenterY:" removed, then every "CenterX:" (left to right, occurrences not
// overlapping). Each of its characters is one byte of the line; the other bytes of the line
// are its labels. A value text the reader accepts is: blanks (character 32), an optional
// sign, an optional hexadecimal prefix ("$", "x", "X", "0x", "0X"), digits.
//
// Writing a value changes only the sign and the digits of the value text; the labels, the
// blanks, the prefix and every other byte of the list stay:
// - decimal stays decimal; a negative value gets "-", a value of 0 or more gets no sign,
//   or "+" when the old text had one;
// - hexadecimal keeps its prefix, and its letter case (that of the old digits' first
//   letter, upper case when they had none); a negative value is written as "-" and its
//   magnitude ("-$1A" is -26, "-$80000000" is -2147483648), unless the old text spelled a
//   negative value as its unsigned 32-bit pattern ("$FFFFFFE6", no "-"): then the new
//   negative value is written as its pattern too;
// - old digits with leading zeros ("007", "$00FF") keep their count as the least number of
//   digits;
// - where a label stands among the sign, prefix and digits ("1CenterX:2"), the labels keep
//   their order and the new digits take the place of the first old digit.

#include "core/frame/Composition.h"
#include "core/files/ProtectedFiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// The lines of a new block for the frame, without line ends: its key line, "CenterX: n"
// and "CenterY: n". Every block this program adds to a list or writes into a new one.
std::vector<std::string> anchorBlockLines(const std::string& fileName, AnchorCenters centers);

// Whether a line of an anchor list can hold the frame key of the file name: not when the
// key holds a line end or a NUL byte, which no line of a list can hold (the reader never
// finds such a key).
bool anchorListCanHoldKey(const std::string& fileName);

// The bytes of the list after writing the frame's values; `list` is the list's bytes, or
// nullopt for a missing list. Only for a file name whose key a list can hold
// (std::invalid_argument otherwise). The result reads back through AnchorList to `centers` for
// `fileName`, or the function fails and nothing is to be written:
// - the frame's first block (see above): only the value texts of its X and Y lines change;
// - a value line the text ends before (where the reader fails with "List index out of
//   bounds (n)"): the block is completed, the missing "CenterX: n" and "CenterY: n" lines
//   appended at the end of the text;
// - a value text the reader refuses fails with the reader's text, "'...' is not a valid
//   integer value" (the X line is looked at first): the line's meaning is unknown, so it is
//   not replaced;
// - a missing key: the block (key line, "CenterX: n", "CenterY: n", each with its line end)
//   is appended at the end of the text; a text that does not end with a line end gets one
//   first; a missing list becomes that block alone.
// Lines are added with the list's first line end (CR LF, LF or a lone CR), CR LF when it
// has none (and CR LF for an empty key line right after a lone CR at the text's end, where
// a lone LF would join that CR). The end of the text is the first NUL byte, if any: what is added goes before
// it, and the bytes from the NUL on stay as they are (the reader never sees them).
std::string anchorListWithCenters(std::optional<std::string_view> list, const std::string& fileName,
                                  AnchorCenters centers);

// One frame's new values, for writing many frames into one list.
struct FrameCenters {
    std::string fileName;
    AnchorCenters centers;
};

// The bytes of the list after writing the values of every frame, as anchorListWithCenters
// applied for each frame in turn gives them (a file name given twice: its last values),
// worked out in one pass over the list, so that moving a thousand frames of a long list
// costs about one reading of it. Fails as anchorListWithCenters does.
std::string anchorListWithCenters(std::optional<std::string_view> list, const std::vector<FrameCenters>& frames);

// Writes the frame's values into folder + "liste.txt" (the folder ends with "/"): reads the
// list afresh (a missing list is created), computes the new bytes as anchorListWithCenters
// does, and replaces the file safely (writeFileSafely: temporary file, rename, permissions
// kept, the old list intact on failure). Fails with "Cannot open file "%s". %s" when the
// list exists but cannot be read, with anchorListWithCenters' failures, and with "Cannot
// create file "%s". %s" or "Stream write error"; on any failure nothing is written.
// A file name whose key no list can hold fails with "Cannot create file "%s". %s" and the
// system's text for EINVAL ("Invalid argument"). A list that leads to `protection`'s artwork
// (the puppies') is never written (failures::artworkNotWritten).
void writeCenters(const std::string& folder, const std::string& fileName, AnchorCenters centers,
                  const ProtectedFiles& protection);

} // namespace zarvel::core
