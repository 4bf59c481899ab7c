// libFuzzer target: whatever decodes saves back as it was read, and saves again after an edit
// as a valid file of the same format: decode -> encode -> decode gives the same pixels,
// storage, header and compression, and no saved size or offset points outside the file.

#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zarvel::core;

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The saved file reads back as `expected` did, and its sizes and offsets stay inside it.
void checkSaved(const std::vector<std::uint8_t>& bytes, const Bitmap& expected)
{
    Bitmap back;
    try {
        back = decodeBmp(bytes.data(), bytes.size());
    } catch (const Failure&) {
        std::abort(); // a saved file always reads
    }
    check(back.width() == expected.width() && back.height() == expected.height());
    check(back.format() == expected.format());
    check(back.layout().compression == expected.layout().compression);
    check(back.layout().topDown == expected.layout().topDown);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            check(back.pixel(x, y) == expected.pixel(x, y));

    const std::size_t size = bytes.size();
    check(u32(bytes, 2) <= size);
    const std::uint32_t offBits = u32(bytes, 10);
    check(offBits < size);
    const std::uint32_t headerSize = u32(bytes, 14);
    if (headerSize >= 24 && headerSize != 12)
        check(std::uint64_t(offBits) + u32(bytes, 14 + 20) <= size);
    if (headerSize >= 124 && (u32(bytes, 14 + 112) != 0 || u32(bytes, 14 + 116) != 0))
        check(14 + std::uint64_t(u32(bytes, 14 + 112)) + u32(bytes, 14 + 116) <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bitmap bitmap;
    try {
        bitmap = decodeBmp(data, size);
    } catch (const Failure&) {
        return 0;
    }
    // Pictures that run-length data claims cheaply are too slow to compare pixel by pixel.
    if (bitmap.isEmpty() || std::int64_t(bitmap.width()) * bitmap.height() > (std::int64_t(1) << 18))
        return 0;

    // Untouched: the very bytes read, but for fields that were untrue (file size, image
    // size, colour count, profile offset and size).
    const std::vector<std::uint8_t> untouched = encodeBmp(bitmap);
    check(untouched.size() == size);
    for (std::size_t i = 0; i < size; ++i) {
        const bool field = (i >= 2 && i < 6) || (i >= 34 && i < 38) || (i >= 46 && i < 50) || (i >= 126 && i < 134);
        check(untouched[i] == data[i] || field);
    }
    checkSaved(untouched, bitmap);

    // Edited: a pixel painted, a colour replaced, a block filled.
    const int x = int(size % unsigned(bitmap.width()));
    const int y = int((size / 7) % unsigned(bitmap.height()));
    bitmap.setPixel(x, y, TColor(size * 0x9E3779B1u) & 0xFFFFFF);
    bitmap.replaceColor(clBlack, clWhite);
    bitmap.fillRect(bitmap.width() / 3, bitmap.height() / 2, bitmap.width() / 2 + 1, bitmap.height() / 2 + 2, clRed);
    const std::vector<std::uint8_t> edited = encodeBmp(bitmap);
    checkSaved(edited, bitmap);
    // Saving the saved file again changes nothing.
    check(encodeBmp(decodeBmp(edited.data(), edited.size())) == edited);
    return 0;
}
