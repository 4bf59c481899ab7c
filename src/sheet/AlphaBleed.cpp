/*
 * Gives fully transparent pixels that touch visible ones a colour, in place and in one pass from
 * the top row down. Copies of three rows slide along with the row being written: every read comes
 * from the copies and every write goes straight into the image. Whatever lies outside the image
 * counts as transparent and so adds nothing.
 */
#include "sheet/AlphaBleed.h"

#include <vector>

namespace zarvel::sheet {

void bleedAlpha(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;
    // Read from a copy of the rows around the one written, so that a bled pixel (alpha 0)
    // never feeds another: only the visible pixels give their colour.
    std::vector<QRgb> above(std::size_t(w), 0);
    std::vector<QRgb> here(std::size_t(w), 0);
    std::vector<QRgb> below(std::size_t(w), 0);
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); };
    std::copy(row(0), row(0) + w, here.begin());
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h)
            std::copy(row(y + 1), row(y + 1) + w, below.begin());
        else
            std::fill(below.begin(), below.end(), 0);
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
            // The corners are reached only when the four sides have no visible pixel, since the
            // first ring with any weight ends the loop.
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
                    // Adding half the weight rounds to nearest: reds 10 and 11, both at alpha 255,
                    // sum to 5355 over 510, and (5355 + 255) / 510 gives 11.
                    out[x] = qRgba(int((r + weight / 2) / weight), int((g + weight / 2) / weight),
                                   int((b + weight / 2) / weight), 0);
                    break;
                }
            }
        }
        // After both swaps the old `above` sits in `below`, which the next turn overwrites.
        std::swap(above, here);
        std::swap(here, below);
    }
}

} // namespace zarvel::sheet
