#include "sheet/AlphaBleed.h"

#include "sheet/RowRanges.h"

#include <vector>

namespace zarvel::sheet {

namespace {

// Bleeds rows [first, last) of the `w` pixels wide rows at `bits`, `stride` bytes apart,
// `above` and `after` being copies of the rows just outside them as they were before any
// was bled (zeros outside the image).
void bleedRows(uchar* bits, qsizetype stride, int w, int first, int last, std::vector<QRgb> above,
               const std::vector<QRgb>& after)
{
    // Read from a copy of the rows around the one written, so that a bled pixel (alpha 0)
    // never feeds another: only the visible pixels give their colour.
    std::vector<QRgb> here(std::size_t(w), 0);
    std::vector<QRgb> below(std::size_t(w), 0);
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + stride * y); };
    std::copy(row(first), row(first) + w, here.begin());
    for (int y = first; y < last; ++y) {
        if (y + 1 < last)
            std::copy(row(y + 1), row(y + 1) + w, below.begin());
        else
            below = after;
        QRgb* out = row(y);
        for (int x = 0; x < w; ++x) {
            if (qAlpha(here[std::size_t(x)]) != 0)
                continue;
            const auto at = [&](const std::vector<QRgb>& line, int dx) {
                const int k = x + dx;
                return k < 0 || k >= w ? QRgb(0) : line[std::size_t(k)];
            };
            const QRgb sides[] = {at(here, -1), at(here, 1), at(above, 0), at(below, 0)};
            const QRgb corners[] = {at(above, -1), at(above, 1), at(below, -1), at(below, 1)};
            // Most transparent pixels of a page lie among transparent ones only.
            if (qAlpha(sides[0] | sides[1] | sides[2] | sides[3] | corners[0] | corners[1] | corners[2] | corners[3]) == 0)
                continue;
            for (const QRgb* ring : {sides, corners}) {
                long r = 0, g = 0, b = 0, weight = 0;
                for (int k = 0; k < 4; ++k) {
                    const QRgb c = ring[k];
                    const int a = qAlpha(c);
                    r += long(qRed(c)) * a;
                    g += long(qGreen(c)) * a;
                    b += long(qBlue(c)) * a;
                    weight += a;
                }
                if (weight > 0) {
                    out[x] = qRgba(int((r + weight / 2) / weight), int((g + weight / 2) / weight),
                                   int((b + weight / 2) / weight), 0);
                    break;
                }
            }
        }
        std::swap(above, here);
        std::swap(here, below);
    }
}

} // namespace

void bleedAlpha(QImage& image, int threads)
{
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;
    // Each range of rows reads the rows beside it as they were before any range wrote.
    const int ranges = rangesFor(h, threads, 32);
    const auto copyOf = [&](int y) {
        std::vector<QRgb> line(std::size_t(w), 0);
        if (y >= 0 && y < h) {
            const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::copy(from, from + w, line.begin());
        }
        return line;
    };
    std::vector<std::vector<QRgb>> before(static_cast<std::size_t>(ranges));
    std::vector<std::vector<QRgb>> after(static_cast<std::size_t>(ranges));
    for (int r = 0; r < ranges; ++r) {
        before[std::size_t(r)] = copyOf(int(static_cast<long long>(h) * r / ranges) - 1);
        after[std::size_t(r)] = copyOf(int(static_cast<long long>(h) * (r + 1) / ranges));
    }
    uchar* bits = image.bits(); // detached here, not on the threads
    const qsizetype stride = image.bytesPerLine();
    inRanges(h, ranges, [&](int r, int first, int last) {
        bleedRows(bits, stride, w, first, last, std::move(before[std::size_t(r)]), after[std::size_t(r)]);
    });
}

} // namespace zarvel::sheet
