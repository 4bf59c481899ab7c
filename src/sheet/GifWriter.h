#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace zarvel::sheet {

// Encodes `count` frames of one size, made on demand by `frameAt` (each is asked for
// twice: once for its colours, once to encode it), as a looping animated GIF: one colour
// table for all frames when together they use at most 256 colours, else one global table
// (of the frame whose colours most others redraw) and one of their own for the frames that
// need others; the frames of more colours than that are quantised through one palette made
// from all of them (ColourReducer; their indices listed in `quantised`).
// Each frame codes only the rectangle where it differs from what shows before it, its pixels
// that stay transparent where that codes shorter, with codes as narrow as its colours allow;
// a frame that shows what the one before shows lengthens that one instead. A frame is
// restored to the background only where the next one shows transparent pixels it drew.
// Frames are opaque RGB32; with `transparent` they are ARGB32, and their pixels of alpha 0
// become the GIF's transparent colour. Frame f shows for `delaysMs[f]` milliseconds: GIF
// delays count in hundredths of a second, so the rounding is spread over the frames
// (gifDelays).
// `frameDone`, when given, hears how many frames are encoded. Returns the file bytes.
std::vector<unsigned char> encodeGif(int count, const std::function<QImage(int)>& frameAt,
                                     const std::vector<int>& delaysMs, bool transparent, std::vector<int>& quantised,
                                     const std::function<void(int)>& frameDone = {});

// The GIF delays, in hundredths of a second, of frames that should show for `delaysMs`
// milliseconds each: the running time at the end of every frame is that of the delays
// asked for, rounded to the nearest hundredth.
std::vector<int> gifDelays(const std::vector<int>& delaysMs);

} // namespace zarvel::sheet
