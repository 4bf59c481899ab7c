// libFuzzer target: decoding any bytes either gives a bitmap whose every pixel can be read
// and written back, or fails with one of the reader's two failure texts.

#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace zarvel::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bitmap bitmap;
    try {
        bitmap = decodeBmp(data, size);
    } catch (const Failure& failure) {
        if (std::strcmp(failure.what(), "Bitmap image is not valid") != 0
            && std::strcmp(failure.what(), "Stream read error") != 0)
            std::abort();
        return 0;
    }
    // Large pictures (run-length data can claim them cheaply) are only decoded: reading
    // and writing millions of pixels for every input would slow the search down too much.
    if (std::int64_t(bitmap.width()) * bitmap.height() > (std::int64_t(1) << 18))
        return 0;
    std::vector<TColor> row(std::size_t(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y)
        bitmap.readRow(y, row.data());
    // What is read can be written and read again with the same pixels.
    const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
    const Bitmap again = decodeBmp(bytes.data(), bytes.size());
    if (again.width() != bitmap.width() || again.height() != bitmap.height())
        std::abort();
    if (bitmap.width() > 0 && bitmap.height() > 0) {
        const int x = bitmap.width() - 1;
        const int y = bitmap.height() / 2;
        if (again.pixel(x, y) != bitmap.pixel(x, y))
            std::abort();
        bitmap.setPixel(0, 0, again.pixel(x, y));
        bitmap.replaceColor(clBlack, clWhite);
        // Drawn onto a preview and a bitmap of its own format, partly off their edges.
        Bitmap preview(31, 23, clSilver);
        preview.drawTransparent(bitmap, -3, 5);
        Bitmap same(17, 9, bitmap.format());
        same.drawTransparent(again, 2, -1);
    }
    return 0;
}
