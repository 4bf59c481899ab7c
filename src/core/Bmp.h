#pragma once

#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarvel::core {

// Decodes a BMP held in memory. Fails with "Bitmap image is not valid" or
// "Stream read error"; 0 bytes give an empty bitmap.
//
// Read: the OS/2 12-byte and 16..64-byte headers and the Windows 40/52/56/108/124-byte
// ones; 1, 2, 4, 8, 16, 24 and 32 bits per pixel; uncompressed, RLE8, RLE4 (into 8- or
// 4-bit storage, keeping the file's bytes; skipped pixels take palette entry 0), bit fields
// and alpha bit fields with contiguous masks; short and oversized colour tables; rows
// bottom-up or top-down. Not read ("not valid"): Huffman, RLE24, JPEG and PNG compression,
// 64 bits per pixel, a dimension over 65535 or more than 2^28 pixels. Colour profiles are
// ignored. An index past the colour table shows black; run-length codes that reach past
// the image are cut off at its edges.
Bitmap decodeBmp(const std::uint8_t* data, std::size_t size);

// Reads a BMP file. Fails as decodeBmp does, and with "Cannot open file "%s". %s"
// when the file cannot be opened.
Bitmap readBmpFile(const std::string& path);

// The bytes of the BMP file for a bitmap, in its own format (see PixelFormat): an untouched
// run-length bitmap as its original bytes; otherwise the 40-byte header (or the 12-byte one
// for an OS/2 format), the three masks for bit fields, the colour table, rows bottom-up.
// An empty bitmap gives no bytes at all, which reads back as an empty bitmap.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

// Writes a BMP file, replacing the old one safely: "Cannot create file "%s". %s" when the
// target may not be written, "Stream write error" when writing fails; on failure the old
// file stays intact.
void writeBmpFile(const Bitmap& bitmap, const std::string& path);

} // namespace zarvel::core
