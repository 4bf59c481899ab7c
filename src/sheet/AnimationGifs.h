#pragma once

#include "sheet/Render.h"
#include "sheet/SheetLayout.h"

#include <QImage>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zarvel::sheet {

// The composed frames of one variant and animation of an item, in row order: one GIF of
// --gif-per-animation.
struct AnimationClip {
    std::string name;                    // "f/walk", "hat/f/walk"
    const RenderedSheet* sheet = nullptr; // the item's sheet the frames lie in
    std::vector<const SheetFrame*> frames;
};

std::vector<AnimationClip> animationClips(const std::vector<RenderedSheet>& items, const SheetLayout& options);

// The clip's GIF in `folder`: its name with '/' turned '_' and ".gif" ("f_walk.gif").
std::string clipPath(const std::string& folder, const AnimationClip& clip);

// Frame k of the clip: its cell, 32 bits per pixel (alpha 0 where empty with a
// transparent background).
QImage clipFrame(const AnimationClip& clip, const SheetLayout& options, int k);

// Encodes a GIF of `count` frames (frame k is frameAt(k), shown delays[k] milliseconds),
// with a transparent colour where the layout's background is transparent. False, and the
// failure as a line on `errors`, when it cannot be encoded; a warning line on `errors` for
// each frame whose colours were reduced to 256, its text after `what` ("GIF "). `progress`
// hears (0, count) first, then the frames encoded.
bool encodeGifFile(int count, const std::function<QImage(int)>& frameAt, const std::vector<int>& delays,
                   const SheetLayout& options, const std::string& what, std::vector<unsigned char>& gif,
                   std::ostream& errors, const ProgressSink& progress = {});

// Encodes the GIF of each animation of the sheet (its image at hand) into `sheet.gifs`, its
// warnings and failures on `errors`, a line each (then `gifsFailed`); `progress` hears each
// GIF's frames as encodeGifFile tells them.
void encodeAnimationGifs(RenderedSheet& sheet, const SheetLayout& options, std::ostream& errors,
                         const ProgressSink& progress = {});

} // namespace zarvel::sheet
