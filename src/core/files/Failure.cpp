/*
 * Builds the texts of the program's failures and the small helpers they rest on. The builders
 * return a Failure and leave throwing to the caller, while the checked additions and subtractions
 * throw by themselves. Paths are made absolute before they are quoted, except a puppy folder's,
 * which is used as given. System errors lose their final full stop here, because errorBoxText adds
 * one when the message is shown.
 */
#include "core/files/Failure.h"

#include <cstring>
#include <filesystem>
#include <limits>

namespace zarvel::core {

namespace {

// File content quoted in a failure text: at most its first 200 characters (UTF-8 sequences
// kept whole; any other byte counts as one), followed by "..." when there is more.
std::string quoted(const std::string& text)
{
    constexpr std::size_t kShown = 200;
    std::size_t end = 0;
    for (std::size_t shown = 0; shown < kShown && end < text.size(); ++shown) {
        // Bytes from 0xC0 up start a sequence and take up to three continuation bytes (10xxxxxx)
        // with them. So C3 A9 counts as one character of two bytes, while a stray A9 counts as one
        // of its own.
        const bool lead = static_cast<unsigned char>(text[end]) >= 0xC0;
        std::size_t length = 1;
        while (lead && length < 4 && end + length < text.size()
               && (static_cast<unsigned char>(text[end + length]) & 0xC0) == 0x80)
            ++length;
        end += length;
    }
    // A text of exactly 200 characters comes back whole; one of 250 ASCII letters gives its first
    // 200 and the dots.
    return end >= text.size() ? text : text.substr(0, end) + "...";
}

} // namespace

namespace failures {

Failure cannotOpenFile(const std::string& path, int errnum)
{
    return Failure("Cannot open file \"" + absolutePath(path) + "\". " + systemErrorText(errnum));
}

Failure cannotCreateFile(const std::string& path, int errnum)
{
    return Failure("Cannot create file \"" + absolutePath(path) + "\". " + systemErrorText(errnum));
}

Failure bitmapNotValid() { return Failure("Bitmap image is not valid"); }
Failure streamReadError() { return Failure("Stream read error"); }
Failure streamWriteError() { return Failure("Stream write error"); }

Failure streamWriteErrorIn(const std::string& path)
{
    return Failure("Cannot write file \"" + absolutePath(path) + "\". " + streamWriteError().what());
}

Failure unknownPictureExtension(const std::string& extension)
{
    return Failure("Unknown picture file extension (." + extension + ")");
}

Failure listIndexOutOfBounds(int index)
{
    return Failure("List index out of bounds (" + std::to_string(index) + ")");
}

Failure notValidInteger(const std::string& text)
{
    return Failure("'" + quoted(text) + "' is not a valid integer value");
}

Failure invalidImageSize() { return Failure("Invalid image size"); }
Failure integerOverflow() { return Failure("Integer overflow"); }

Failure puppyListNotWritten(const std::string& path, const std::string& target)
{
    const std::string file = absolutePath(path);
    const std::string named = absolutePath(target);
    // Only the absolute texts are compared, with no link followed here, so the caller has to pass
    // the resolved target for the link wording to appear.
    if (named == file)
        return Failure("The file \"" + file + "\" is a puppy's anchor list: the puppies' lists are never written");
    return Failure("The file \"" + file + "\" is a link to the puppy's anchor list \"" + named
                   + "\": the puppies' lists are never written");
}

Failure artworkNotWritten(const std::string& path, const std::string& artwork, bool puppy)
{
    const std::string file = absolutePath(path);
    const std::string named = absolutePath(artwork);
    const std::string why = puppy ? "; the puppies' files are never written"
                                  : "; no output may replace an item's bitmap or anchor list";
    if (named == file)
        return Failure("Cannot write \"" + file + "\": it is " + (puppy ? "a puppy's file" : "an item's file") + why);
    return Failure("Cannot write \"" + file + "\": it leads to " + (puppy ? "the puppy's file \"" : "the item's file \"")
                   + named + "\"" + why);
}

Failure puppyFolderNotWritten(const std::string& folder)
{
    return Failure(folder + " is a puppy folder; its files are never written");
}

} // namespace failures

std::string systemErrorText(int errnum)
{
    std::string text = std::strerror(errnum);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string absolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    // With an error code the call reports failure instead of throwing a filesystem error, so a
    // failure text can still be built, with the path as it was given.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

std::string errorBoxText(const std::string& message)
{
    // Compared as unsigned, so that a last byte of a UTF-8 letter (0x80 and up) counts as greater
    // than "." where char is signed. A closing quote (34) is below "." (46) and gets no full stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

int checkedAdd(int a, int b)
{
    int result;
    // The builtin returns true when the exact result does not fit, as for 2147483647 + 1, without
    // the undefined behaviour of a plain signed overflow.
    if (__builtin_add_overflow(a, b, &result))
        throw failures::integerOverflow();
    return result;
}

int checkedSub(int a, int b)
{
    int result;
    // Not written as checkedAdd(a, -b), since negating the smallest int would itself overflow.
    if (__builtin_sub_overflow(a, b, &result))
        throw failures::integerOverflow();
    return result;
}

} // namespace zarvel::core
