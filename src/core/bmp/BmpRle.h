#pragma once

// Run-length pixel data of BMP files (RLE8 and RLE4): reading it, writing a file's own
// encoding again with the bitmap's current pixel values, and encoding pixels afresh.
// Rows are counted as the file stores them, the bottom row first.

#include "core/bmp/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvel::core::rle {

// Decodes run-length data into a bitmap's zeroed palette storage (so skipped pixels are
// entry 0). Runs past the right edge are cut off; decoding ends at the top row, at the
// end-of-bitmap code (also one right after the top row's end of line) or at a delta that
// leaves the image. Returns the bytes the data took up to there; data that ends first
// fails with "Stream read error".
std::size_t decode(const std::uint8_t* data, std::size_t size, Bitmap& target);

// The file's own run-length data with the bitmap's pixels put into its runs and literal
// runs, when its codes still describe them: every run still one value (RLE4: one pair),
// every pixel the data skips still entry 0. Unchanged pixels give the data back byte for
// byte. Returns false, with `out` unspecified, when the codes no longer fit the pixels, and
// for changed pixels when the codes skip pixels (other readers do not show skipped pixels
// as entry 0).
bool reencode(const std::vector<std::uint8_t>& data, const Bitmap& bitmap, std::vector<std::uint8_t>& out);

// The bitmap's pixels (8 or 4 bits per pixel) run-length encoded afresh, appended to
// `out`: runs of equal values (RLE4: of a repeating pair), literal runs (RLE4: of an even count) padded to 16 bits,
// an end-of-line code after every row but the top one, which ends with end-of-bitmap.
// Every pixel is written; no code skips pixels.
void encode(const Bitmap& bitmap, std::vector<std::uint8_t>& out);

} // namespace zarvel::core::rle
