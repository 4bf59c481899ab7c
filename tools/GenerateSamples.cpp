// zarvel_samples [folder]: writes the sample sprites into the folder, by default the
// folder of this program, where the build puts zarvel too.
#include "core/files/PTools.h"
#include "tools/SampleSprites.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace zarvel::core;
    const std::string folder = argc > 1 ? WithBackslash(argv[1]) : folderPart(programPath());
    try {
        zarvel::tools::writeSampleSprites(folder);
    } catch (const std::exception& e) {
        std::cerr << "zarvel_samples: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
