#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace zarvel::cli {

// Encodes `count` opaque RGB32 frames of one size, made on demand by `frameAt` (each is
// asked for twice: once for its colours, once to encode it), as a looping animated GIF: one colour table for all
// frames when together they use at most 256 colours, else one per frame; a frame of more
// than 256 colours is quantised (its index listed in `quantised`). `frameDone`, when given,
// hears how many frames are encoded. Returns the file bytes.
std::vector<unsigned char> encodeGif(int count, const std::function<QImage(int)>& frameAt, int delayMs,
                                     std::vector<int>& quantised, const std::function<void(int)>& frameDone = {});

} // namespace zarvel::cli
