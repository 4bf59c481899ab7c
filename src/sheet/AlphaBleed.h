#pragma once

#include <QImage>

namespace zarvel::sheet {

// Gives every fully transparent pixel next to a visible one (alpha above 0) the colour of
// its visible neighbours, alpha-weighted: those beside it, else those at its corners. Its
// alpha stays 0. An engine that filters the straight (not premultiplied) colours of a page
// then blends an edge with its own colour instead of black. `image` is ARGB32. The rows
// are split over up to `threads` threads; the result is the same for any number.
void bleedAlpha(QImage& image, int threads = 1);

} // namespace zarvel::sheet
