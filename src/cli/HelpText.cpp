#include "cli/HelpText.h"

#ifndef ZARVEL_VERSION
#define ZARVEL_VERSION "0"
#endif

namespace zarvel::cli::help {

const char* const kProgram = "zarvel-cli";

namespace {

const char* const kCheckOptions =
    "  --puppies DIR        folder holding puppy_f and puppy_m (default: the folder\n"
    "                       of the program, as for the editor)\n"
    "  --json               print the findings as JSON instead of lines\n"
    "  --strict             let warnings count as errors for the exit status\n"
    "  --verbose            also print the notes that name what a warning counts\n"
    "                       (each puppy frame without an item frame)\n";

const char* const kRenderOptions =
    "  --puppies DIR        folder holding puppy_f and puppy_m (default: the folder\n"
    "                       of the program)\n"
    "  --variant f|m|both   puppy variant to compose with (default: f)\n"
    "  --background COLOUR  white, black, blue or RRGGBB (default: white)\n"
    "  --tint RRGGBB        colour the puppy is tinted with (default: FF8000)\n"
    "  --rows FROM..TO      render only rows FROM to TO of the item list, counted\n"
    "                       from 1 in the editor's row order; either end may be left\n"
    "                       out (default: every row)\n"
    "  --scale N            enlarge every frame N times, nearest neighbour, 1 to 16\n"
    "                       (default: 1)\n"
    "  --sheet OUT.png      write the sprite sheet: one row of frames per variant\n"
    "                       (required)\n"
    "  --json OUT.json      write the frame rectangles in the sprite-sheet JSON hash\n"
    "                       layout\n"
    "  --gif OUT.gif        write a looping animated GIF, the variants side by side\n"
    "  --delay MS           frame duration in milliseconds, 50 to 500 (default: 250)\n";

const char* const kExitStatus =
    "Exit status:\n"
    "  0  nothing is wrong (warnings alone included, unless --strict)\n"
    "  1  check found an error, or a frame or an output file failed\n"
    "  2  the command line is not valid\n";

} // namespace

std::string version()
{
    return std::string(kProgram) + " (Zarvel) " + ZARVEL_VERSION + "\n";
}

std::string general()
{
    return std::string("Usage: ") + kProgram + " COMMAND ITEMFOLDER [OPTION]...\n"
           "Check an item folder of the sprite editor Zarvel, or render all its frames\n"
           "composed exactly as the editor's preview shows them.\n"
           "\n"
           "Commands:\n"
           "  check ITEMFOLDER     report what makes a frame wrong in the editor: missing\n"
           "                       or refused anchors, near-miss keys, misleading labels,\n"
           "                       keys without bitmaps, missing, empty or unreadable\n"
           "                       bitmaps, black pixels, pixels outside the preview\n"
           "  render ITEMFOLDER    compose every frame with the puppy and write a sprite\n"
           "                       sheet, optionally its JSON and an animated GIF\n"
           "\n"
           "Options of check:\n" +
           kCheckOptions +
           "\n"
           "Options of render:\n" +
           kRenderOptions +
           "\n"
           "General options:\n"
           "  -h, --help           display this help and exit (after a command: its help)\n"
           "      --version        output version information and exit\n"
           "\n" +
           kExitStatus +
           "\n"
           "Findings are printed one a line as PATH:LINE: error|warning|note: MESSAGE, the\n"
           "line being that of the anchor list where one applies. Control characters in\n"
           "paths and list texts are escaped (\\t, \\n, \\xHH), and so is a blank after a\n"
           "colon in a path (\\x20).\n";
}

std::string check()
{
    return std::string("Usage: ") + kProgram + " check ITEMFOLDER [--puppies DIR] [--json] [--strict]\n"
           "       [--verbose]\n"
           "Check the anchor lists and bitmaps of every frame of ITEMFOLDER against both\n"
           "puppy variants, and the lists' keys against the bitmaps there are: errors make\n"
           "a frame fail in the editor (or show nothing of the item), warnings make it show\n"
           "wrong or leave it out of the editor's list.\n"
           "\n"
           "Options:\n" +
           kCheckOptions + "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string render()
{
    return std::string("Usage: ") + kProgram +
           " render ITEMFOLDER --sheet OUT.png [--variant f|m|both]\n"
           "       [--background COLOUR] [--tint RRGGBB] [--rows FROM..TO] [--scale N]\n"
           "       [--json OUT.json] [--gif OUT.gif [--delay MS]] [--puppies DIR]\n"
           "Compose every frame of ITEMFOLDER as the editor's preview does and write them\n"
           "as a sprite sheet. A frame that fails is named on standard error and left out.\n"
           "\n"
           "Options:\n" +
           kRenderOptions + "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string tryHelp(const std::string& command)
{
    return std::string("Try '") + kProgram + (command.empty() ? "" : " " + command) + " --help' for more information.\n";
}

} // namespace zarvel::cli::help
