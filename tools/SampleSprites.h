#pragma once

#include <string>

namespace zarvel::tools {

// Writes the bundled sample sprites into `folder` (which ends in '/'): the puppy in its
// two variants, puppy_f/ and puppy_m/, and a little coat for every frame in
// tep_kleider/kleid/, each folder with its anchor list liste.txt. Frames are walk_1 to
// walk_8 and sit_1 to sit_4. Only missing files are written: a file already there (a
// sample the user has edited, say) is left as it is. Fails with zarvel::core::Failure or
// std::runtime_error.
void writeSampleSprites(const std::string& folder);

} // namespace zarvel::tools
