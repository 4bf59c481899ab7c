/*
 * Maps each puppy variant to its folder and letter, and merges the bitmap names of both puppy
 * folders into one list of frames.
 */
#include "core/frame/Variant.h"

#include "core/files/PTools.h"

#include <algorithm>
#include <set>

namespace zarvel::core {

const char* variantFolderName(Variant variant)
{
    return variant == Variant::Female ? "puppy_f" : "puppy_m";
}

char variantLetter(Variant variant)
{
    return variant == Variant::Female ? 'f' : 'm';
}

std::string puppyFolderOf(const std::string& puppiesFolder, Variant variant)
{
    return puppiesFolder + variantFolderName(variant) + "/";
}

std::vector<std::string> figureFrameNames(const std::string& puppiesFolder)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    // A name found in both folders is added only at its first insertion into seen; the sort
    // afterwards removes the order of the folders.
    for (Variant variant : {Variant::Female, Variant::Male})
        for (const std::string& name : bitmapNamesIn(puppyFolderOf(puppiesFolder, variant)))
            if (seen.insert(name).second)
                names.push_back(name);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace zarvel::core
