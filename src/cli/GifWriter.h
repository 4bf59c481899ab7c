#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace zarvel::cli {

// Encodes opaque frames of one size as a looping animated GIF: one colour table for all
// frames when together they use at most 256 colours, else one per frame; a frame of more
// than 256 colours is quantised (its index listed in `quantised`). Returns the file bytes.
std::vector<unsigned char> encodeGif(const std::vector<QImage>& frames, int delayMs, std::vector<int>& quantised);

} // namespace zarvel::cli
