#pragma once

#include <QImage>

namespace zarvel::cli {

// A frame of more colours than a GIF frame holds, reduced to at most 256 (the transparent
// colour included, with `transparent`) by a palette quantizer, without dithering, so that
// runs of one colour stay one colour. `frame` is RGB32 or ARGB32; the result is ARGB32, its
// pixels of alpha 0 exactly those of `frame` when `transparent`, every other pixel opaque.
QImage reduceColours(const QImage& frame, bool transparent);

} // namespace zarvel::cli
