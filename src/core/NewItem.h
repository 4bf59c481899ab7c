#pragma once

#include "core/Bitmap.h"

#include <string>
#include <vector>

namespace zarvel::core {

// Starting an item folder: one blank white bitmap for every frame the puppies have, and
// an anchor list with one block for each.

// What the new item looks like. Every frame takes, in this order of preference: the size
// and bit depth given here, those of the frame of the same name in `likeFolder`, the size
// of the puppy frame and 24 bits. Its anchor values are those of `likeFolder`'s list, or 0.
struct NewItemRequest {
    std::string folder;        // the item folder to create or fill
    std::string puppiesFolder; // holding puppy_f/ and puppy_m/, ending in '/'
    std::string likeFolder;    // an item folder to take after, ending in '/'; empty: none
    int width = 0;             // 0: not given (then height is 0 too)
    int height = 0;
    int bitsPerPixel = 0;      // 8 or 24; 0: not given
};

// One file of the new item, made but not yet written.
struct NewItemFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The frame names of both puppy variants together, each once, in row order.
std::vector<std::string> puppyFrameNames(const std::string& puppiesFolder);

// The bitmaps and the anchor list of a new item, the list last. Fails with the editor's
// texts when a bitmap or the list of `likeFolder` cannot be read or holds a refused value,
// and when the puppies have no frames.
std::vector<NewItemFile> makeNewItem(const NewItemRequest& request);

// Writes the files, creating their folder (and its missing parents) when needed. Nothing
// that exists is replaced: when a file is there already, nothing at all is written and the
// failure names it. A failure while writing removes what this call created.
void writeNewItem(const std::vector<NewItemFile>& files, const std::string& folder);

// The 256 colours of a new 8-bit item without a model: white, black, a 6 x 6 x 6 colour
// cube and grey levels.
std::vector<TColor> defaultPalette();

} // namespace zarvel::core
