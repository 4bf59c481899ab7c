#pragma once

#include <string>
#include <vector>

namespace zarvel::core {

// The two puppies a frame is shown on, each with its folder below the puppies folder.
enum class Variant { Female, Male };
constexpr int kVariants = 2;

// The folder of a variant below the puppies folder, without the separator: "puppy_f", "puppy_m".
const char* variantFolderName(Variant variant);

// The variant's letter, as the command line and the sheets' keys name it: 'f' or 'm'.
char variantLetter(Variant variant);

// "puppy_f/" or "puppy_m/" after `puppiesFolder` (which ends in the separator).
std::string puppyFolderOf(const std::string& puppiesFolder, Variant variant);

// The figure's frames: the bitmaps' names of both puppy folders, each once, in natural order.
std::vector<std::string> figureFrameNames(const std::string& puppiesFolder);

} // namespace zarvel::core
