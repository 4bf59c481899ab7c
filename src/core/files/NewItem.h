#pragma once

#include "core/bmp/Bitmap.h"
#include "core/files/SafeFile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// Starting an item folder: one blank white bitmap for every frame the puppies have, and
// an anchor list with one block for each.

// The largest width and height of a new item's bitmaps.
constexpr int kNewItemMaxSide = 16384;

// What the new item looks like. Every frame takes, in this order of preference: the size
// and bit depth given here, those of the frame of the same name in the model item folder
// `likeFolder`, the size of the puppy frame and 24 bits. Its anchor values are those of
// the model's list; without a model, those that put its left and top edges on its puppy
// frame's (the female's, else the male's, placed by its list): of the puppy's size, the
// item covers the puppy frame.
struct NewItemRequest {
    std::string folder;        // the item folder to create or fill
    std::string puppiesFolder; // holding puppy_f/ and puppy_m/, ending in '/'
    std::string likeFolder;    // the model item folder, ending in '/'; empty: none
    int width = 0;             // 0: not given (then height is 0 too)
    int height = 0;
    int bitsPerPixel = 0;      // 8 or 24; 0: not given
};

// The frame names of both puppy variants together, each once, in row order.
std::vector<std::string> puppyFrameNames(const std::string& puppiesFolder);

// Fails when a side is larger than kNewItemMaxSide: "the size WxH is too large: a new
// item's bitmaps are at most 16384 pixels per side".
void checkNewItemSize(int width, int height);

// The files of a new item, made one after the other, each handed to `take` (its path and
// bytes) as soon as it is made and dropped after: the bitmaps in row order, the anchor
// list last. Fails with the editor's texts when a model bitmap or list cannot be read or
// holds a refused value, when the puppies have no frames, and with checkNewItemSize's
// failure for a frame whose size (given, or taken after the model or the puppy) is too
// large. Returns the number of bitmaps.
using NewItemSink = std::function<void(const std::string& path, std::string_view bytes)>;
std::size_t makeNewItem(const NewItemRequest& request, const NewItemSink& take);

// Makes the item's files and writes them all or none (StagedFiles), creating the folder
// (and its missing parents) when needed. Nothing that exists is replaced: when a file is
// there already, nothing at all is written and the failure names it. On any failure the
// folder is as it was: no file of the item and no folder this call created stays.
// Returns the number of bitmaps written. `renameHook` is a test seam (StagedFiles).
std::size_t writeNewItem(const NewItemRequest& request, StagedFiles::RenameHook renameHook = {});

// The 256 colours of a new 8-bit item without a model: white, black, a 6 x 6 x 6 colour
// cube and grey levels.
std::vector<TColor> defaultPalette();

} // namespace zarvel::core
