#pragma once

#include "core/bmp/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarvel::core {

// The largest bitmap read or made: 65535 pixels on a side, 2^28 pixels in all.
constexpr std::int64_t kMaxBitmapSide = 65535;
constexpr std::int64_t kMaxBitmapPixels = std::int64_t(1) << 28;

// Decodes a BMP held in memory. Fails with "Bitmap image is not valid" or
// "Stream read error"; 0 bytes give an empty bitmap.
//
// Read: the OS/2 12-byte and 16..64-byte headers and the Windows 40/52/56/108/124-byte
// ones; 1, 2, 4, 8, 16, 24 and 32 bits per pixel; uncompressed, RLE8, RLE4 (into 8- or
// 4-bit storage; skipped pixels take palette entry 0), bit fields
// and alpha bit fields with contiguous masks; short and oversized colour tables; rows
// bottom-up or top-down. Not read ("not valid"): Huffman, RLE24, JPEG and PNG compression,
// 64 bits per pixel, a dimension over 65535 or more than 2^28 pixels. Colour profiles do
// not change the colours; they are kept for writing the file back. An index past the
// colour table shows black; run-length codes that reach past the image are cut off at its
// edges.
Bitmap decodeBmp(const std::uint8_t* data, std::size_t size);

// Reads a BMP file. Fails as decodeBmp does, and with "Cannot open file "%s". %s"
// when the file cannot be opened.
Bitmap readBmpFile(const std::string& path);

// The width and height of a BMP file, read from its headers where they suffice; fails
// exactly where readBmpFile would, and gives the size of the bitmap it would read.
struct BmpSize {
    int width = 0;
    int height = 0;
};
BmpSize readBmpSize(const std::string& path);

// The bytes of the BMP file for a bitmap. One read from a file is written in that file's
// layout (see BmpLayout): the bytes before and after the pixel data as read, only the fields
// that must change to stay true corrected; uncompressed rows in the file's row order with
// their padding as read; run-length data as read, with the pixels' values put into its codes,
// or encoded afresh where the codes no longer fit the pixels. So an untouched bitmap gives
// the file's bytes, and an edited one differs only where the edit requires. A bitmap made in
// memory gets the 40-byte header (or the 12-byte one for an OS/2 format), the three masks for
// bit fields, the colour table and rows bottom-up. An empty bitmap gives no bytes at all,
// which reads back as an empty bitmap.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

// A bitmap of `width` x `height` (each at least 1) in the storage of `model`, every stored
// value 0, that encodeBmp writes in the layout of the file `model` was read from: the same
// headers, colour table and bytes around the pixel data, with the width and height fields
// set to the new size (a top-down file stays top-down) and run-length data encoded afresh.
// A bitmap made in memory gives one made in memory.
Bitmap bitmapLike(const Bitmap& model, int width, int height);

// Writes a BMP file, replacing the old one safely: "Cannot create file "%s". %s" when the
// target may not be written, "Stream write error" when writing fails; on failure the old
// file stays intact. Nothing is protected (ProtectedFiles): this writes the figure itself
// (the sample generator) and fixtures; the program's commands stage their bitmaps through
// StagedFiles with the puppies protected.
void writeBmpFile(const Bitmap& bitmap, const std::string& path);

} // namespace zarvel::core
