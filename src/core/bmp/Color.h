#pragma once

#include <cstdint>

namespace zarvel::core {

// A colour as 0x00BBGGRR: red in the low byte, blue in the third byte.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;
constexpr TColor clOrange = 0x0080FF;
// What a pixel read outside an image gives; it equals no real colour.
constexpr TColor clInvalid = 0xFFFFFFFF;

constexpr std::uint8_t redOf(TColor c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t greenOf(TColor c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t blueOf(TColor c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr TColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

} // namespace zarvel::core
