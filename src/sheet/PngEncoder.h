#pragma once

#include <QImage>

#include <string>

namespace zarvel::sheet {

// The PNG file of an image, as small as a PNG optimiser's usual settings make it: a
// palette (with the alpha of its entries) while the image has at most 256 colours, else RGB,
// or RGBA where a pixel is not opaque; rows filtered by the filter that suits each (none for
// a palette, which is tried filtered too) and compressed at one of zlib's highest levels. The
// colours of fully transparent pixels are kept. The rows are filtered and compressed on up
// to `threads` threads (0: one per core), in blocks of a fixed size (ParallelDeflate.h), so
// the file's bytes do not depend on `threads`. Fails with std::bad_alloc when memory runs
// out, std::runtime_error when the image is empty or larger than a PNG file holds.
std::string encodePng(const QImage& image, int threads = 1);

} // namespace zarvel::sheet
