#include "cli/Quantize.h"

#include <libimagequant.h>
#include <omp.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace zarvel::cli {

namespace {

struct LiqFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

} // namespace

QImage reduceColours(const QImage& frame, bool transparent)
{
    // The quantizer reads red, green, blue, alpha bytes; empty pixels all alike.
    QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* p = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, p += 4) {
            if (transparent && p[3] == 0)
                p[0] = p[1] = p[2] = 0;
            else
                p[3] = 255;
        }
    }
    // A frame is small: threads of the quantizer would only wait for each other (and on a
    // busy machine spin for whole time slices).
    omp_set_num_threads(1);
    const std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
    if (!attr)
        throw std::bad_alloc();
    liq_set_max_colors(attr.get(), transparent ? 255 : 256); // the transparent colour's own entry
    liq_set_speed(attr.get(), 10);
    const std::unique_ptr<liq_image, LiqFree> image(
        liq_image_create_rgba(attr.get(), rgba.constBits(), rgba.width(), rgba.height(), 0));
    liq_result* made = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK)
        throw std::runtime_error("GIF encoding failed: the colours of a frame could not be reduced");
    const std::unique_ptr<liq_result, LiqFree> result(made);
    liq_set_dithering_level(result.get(), 0.0f);
    std::vector<unsigned char> indices(std::size_t(rgba.width()) * std::size_t(rgba.height()));
    if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) != LIQ_OK)
        throw std::runtime_error("GIF encoding failed: the colours of a frame could not be reduced");
    const liq_palette* palette = liq_get_palette(result.get());

    QImage reduced(frame.size(), QImage::Format_ARGB32);
    if (reduced.isNull())
        throw std::bad_alloc();
    std::size_t i = 0;
    for (int y = 0; y < reduced.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        const uchar* source = rgba.constScanLine(y);
        for (int x = 0; x < reduced.width(); ++x, ++i) {
            const liq_color& c = palette->entries[indices[i]];
            // An empty pixel stays empty and only it: the entry's colour is kept opaque.
            out[x] = transparent && source[4 * x + 3] == 0 ? 0 : qRgb(c.r, c.g, c.b);
        }
    }
    return reduced;
}

} // namespace zarvel::cli
