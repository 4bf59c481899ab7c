#pragma once

#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarvel::core {

// Decodes a BMP held in memory. Fails with "Bitmap image is not valid" or
// "Stream read error"; 0 bytes give an empty bitmap.
Bitmap decodeBmp(const std::uint8_t* data, std::size_t size);

// Reads a BMP file. Fails as decodeBmp does, and with "Cannot open file "%s". %s"
// when the file cannot be opened.
Bitmap readBmpFile(const std::string& path);

// The bytes of the BMP file for a bitmap, in its own format (see PixelFormat).
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

// Writes a BMP file, replacing the old one safely: "Cannot create file "%s". %s" when the
// target may not be written, "Stream write error" when writing fails; on failure the old
// file stays intact.
void writeBmpFile(const Bitmap& bitmap, const std::string& path);

} // namespace zarvel::core
