#pragma once

#include <stdexcept>
#include <string>

namespace zarvel::core {

// The one failure type of the program. Its text is exactly what the error box shows
// (before the full stop rule of errorBoxText is applied).
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fixed failure texts, built in one place.
namespace failures {
Failure cannotOpenFile(const std::string& path, int errnum);
Failure cannotCreateFile(const std::string& path, int errnum);
Failure bitmapNotValid();
Failure streamReadError();
Failure streamWriteError();
// A write error of one file among several written together: "Cannot write file "%s".
// Stream write error".
Failure streamWriteErrorIn(const std::string& path);
Failure unknownPictureExtension(const std::string& extension);
Failure listIndexOutOfBounds(int index);
// The text is quoted with at most its first 200 characters, then "...".
Failure notValidInteger(const std::string& text);
Failure invalidImageSize();
Failure integerOverflow();
// A list in a puppy folder, or a link to one, that a save would write: the puppies' lists
// are never written. `target` is the file the link names, or the path itself.
Failure puppyListNotWritten(const std::string& path, const std::string& target);
// A write that would land on protected artwork (ProtectedFiles.h): `path` as written,
// `artwork` the puppy's file (`puppy`) or the item's file it leads to.
Failure artworkNotWritten(const std::string& path, const std::string& artwork, bool puppy);
// An item folder given that is one of the puppy folders.
Failure puppyFolderNotWritten(const std::string& folder);
} // namespace failures

// The system's description of an error number, without trailing full stops and blanks.
std::string systemErrorText(int errnum);

// The path made absolute against the current folder (no symbolic links resolved).
std::string absolutePath(const std::string& path);

// The text of an error box: a full stop is appended when the code of the last character
// is greater than that of "." (so after a letter or digit, not after ".", ")" or a blank).
std::string errorBoxText(const std::string& message);

// Checked 32-bit signed arithmetic; a result outside the range fails with "Integer overflow".
int checkedAdd(int a, int b);
int checkedSub(int a, int b);

} // namespace zarvel::core
