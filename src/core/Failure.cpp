/*
 * Builds the program's failure texts and holds the small helpers around them. The functions in
 * failures return a Failure and leave the throwing to the caller; those about files put the path
 * through absolutePath and the error number through systemErrorText. checkedAdd and checkedSub
 * throw one of these failures themselves when a result does not fit an int.
 */
#include "core/Failure.h"

#include <cstring>
#include <filesystem>
#include <limits>

namespace zarvel::core {

namespace failures {

// The error number is passed in, since building the text may change errno.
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
    return Failure("'" + text + "' is not a valid integer value");
}

Failure invalidImageSize() { return Failure("Invalid image size"); }
Failure integerOverflow() { return Failure("Integer overflow"); }

} // namespace failures

// Trailing dots and spaces are cut, so the text ends alike whatever the system's wording. It is
// copied at once because a later strerror call may overwrite its buffer.
std::string systemErrorText(int errnum)
{
    std::string text = std::strerror(errnum);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Never fails over a path that cannot be resolved: the error_code form reports the trouble instead
// of throwing it, and the path is then returned as given. The file need not exist.
std::string absolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

std::string errorBoxText(const std::string& message)
{
    // Compares byte values, so letters and digits get a full stop, while a closing '.' or ')' does
    // not: "Stream read error" gains one, "List index out of bounds (5)" stays. The unsigned casts
    // put bytes from 128 up above '.' too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

// The builtin reports overflow without the undefined behaviour of a plain signed sum: 2147483647 +
// 1 throws.
int checkedAdd(int a, int b)
{
    int result;
    if (__builtin_add_overflow(a, b, &result))
        throw failures::integerOverflow();
    return result;
}

int checkedSub(int a, int b)
{
    int result;
    if (__builtin_sub_overflow(a, b, &result))
        throw failures::integerOverflow();
    return result;
}

} // namespace zarvel::core
