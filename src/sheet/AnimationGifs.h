#pragma once

#include "sheet/Render.h"
#include "sheet/SheetLayout.h"

#include <QImage>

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

} // namespace zarvel::sheet
