#include "core/frame/Variant.h"

namespace zarvel::core {

const char* variantFolderName(Variant variant)
{
    return variant == Variant::Female ? "puppy_f" : "puppy_m";
}

std::string puppyFolderOf(const std::string& puppiesFolder, Variant variant)
{
    return puppiesFolder + variantFolderName(variant) + "/";
}

} // namespace zarvel::core
