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
    "  --verbose            also print the findings whose level is note\n"
    // Options of a pack's check.
    "  --format text|json|sarif|github\n"
    "                       print lines (default), one JSON document, a SARIF 2.1.0\n"
    "                       log, or GitHub Actions annotation lines\n"
    "  --rules              list every rule id with its default level and exit\n"
    "  --error RULE, --warn RULE, --ignore RULE\n"
    "                       set a rule's level, after the pack's [check] section\n"
    "  --jobs N             check items on N threads (default: one per core); the\n"
    "                       output is the same for every N\n"
    "  --shard K/N          check only the Kth of N stable parts of the items\n"
    "  --changed-since REF  check only the items whose files changed since the git\n"
    "                       commit REF (every item when the figure or the pack file\n"
    "                       changed)\n";

const char* const kRenderOptions =
    "  --puppies DIR        folder holding puppy_f and puppy_m (default: the folder\n"
    "                       of the program)\n"
    "  --variant f|m|both   puppy variant to compose with (default: f)\n"
    "  --background COLOUR  white, black, blue, RRGGBB, or transparent: empty pixels\n"
    "                       get alpha 0 in an RGBA sheet, and the GIF a transparent\n"
    "                       colour, each frame cleared before the next (default: white)\n"
    "  --tint RRGGBB        colour the puppy is tinted with (default: FF8000)\n"
    "  --rows FROM..TO      render only rows FROM to TO of the item list, counted\n"
    "                       from 1 in the editor's row order; either end may be left\n"
    "                       out (default: every row)\n"
    "  --scale N            enlarge every frame N times, nearest neighbour, 1 to 16\n"
    "                       (default: 1)\n"
    "  --sheet OUT.png      write the sprite sheet, a PNG (required); the frames of\n"
    "                       each variant in one row, the variants one below the other\n"
    "  --columns N          wrap each variant's frames into rows of N frames; a sheet\n"
    "                       wider or higher than 8192 pixels, which many engines do\n"
    "                       not load as one texture, is warned about, naming the N\n"
    "                       that fits both ways, or what else makes the sheet smaller\n"
    "  --json OUT.json      write the frame rectangles in the sprite-sheet JSON hash\n"
    "                       layout, with \"animations\" (f/walk: its frames in row order)\n"
    "                       and a frame tag for each run of an animation's frames; the\n"
    "                       image is named by a URL relative to the JSON file, from the\n"
    "                       paths as given, percent-encoded where needed\n"
    "  --frame-names path|index\n"
    "                       key the JSON's frames VARIANT/NAME (default) or 0, 1, ...\n"
    "                       in sheet order, for importers that find frames by number\n"
    "  --gif OUT.gif        write a looping animated GIF, the variants side by side\n"
    "  --delay MS           frame duration in milliseconds, 50 to 500 (default: 250);\n"
    "                       GIF delays count in hundredths of a second, so they are\n"
    "                       rounded in turn: the GIF's running time stays within 5 ms\n"
    "                       of the delays asked for at every frame; NAME=MS sets the\n"
    "                       animation NAME's (--delay 200,walk=100,sit=250)\n"
    "  --gif-per-animation DIR\n"
    "                       write one GIF per variant and animation into DIR\n"
    "                       (f_walk.gif, ...), made when missing\n"
    "  --layer item|puppy|both\n"
    "                       draw the item alone (untinted, pure black left out), the\n"
    "                       tinted puppy alone, or both (default); a layer alone is\n"
    "                       transparent unless --background is given\n"
    "  --prefix P           start every key and animation name with P/; with several\n"
    "                       ITEMFOLDERs each starts with its folder's name\n"
    "  --trim               keep only each frame's non-transparent bounds (needs a\n"
    "                       transparent background) and pack the frames\n"
    "  --pack               pack the frames instead of laying them in a grid\n"
    "  --padding N          empty pixels between packed frames (default: 0)\n"
    "  --extrude N          repeat each packed frame's edge N pixels outward\n"
    "  --max-size N         largest packed page, in pixels each way (default: 4096);\n"
    "                       more pages are NAME-0.png, NAME-1.png, ... each with its\n"
    "                       JSON, naming the others in meta.related_multi_packs;\n"
    "                       the JSON named by --json lists every page and frame\n"
    "  --power-of-two       make every packed page's sides powers of two\n"
    "  --no-alpha-bleed     leave fully transparent pixels black on packed pages\n"
    "                       (by default they take the colour of their nearest\n"
    "                       opaque neighbour, so filtering never darkens an edge)\n"
    "  --phaser-multiatlas FILE\n"
    "                       write the JSON that Phaser's load.multiatlas reads,\n"
    "                       listing every page\n"
    "  --godot3 FILE.tres   write a SpriteFrames resource for Godot 3\n"
    "  --godot4 FILE.tres   write a SpriteFrames resource for Godot 4\n"
    "  --keep-going         when frames fail, write the outputs without them (their\n"
    "                       animations shortened, named on standard error) instead of\n"
    "                       writing nothing; the status is 1 all the same\n";

const char* const kNewOptions =
    "  --like ITEMFOLDER    take each frame's size, format and anchor values from the\n"
    "                       frame of the same name in ITEMFOLDER\n"
    "  --size WxH           size of every blank bitmap, at most 16384 per side\n"
    "                       (default: that of the --like frame, else of the puppy frame)\n"
    "  --format 8|24        bits per pixel of every blank bitmap (default: that of the\n"
    "                       --like frame, else 24)\n"
    "  --puppies DIR        folder holding puppy_f and puppy_m (default: the folder\n"
    "                       of the program)\n";

const char* const kFramesActions =
    "  move ITEMFOLDER --by DX,DY\n"
    "                       move the items by DX preview pixels to the right and DY\n"
    "                       downwards, as the move keys do (right lowers CenterX,\n"
    "                       up raises CenterY)\n"
    "  copy ITEMFOLDER --from NAME\n"
    "                       copy the item of frame NAME into the other frames, each\n"
    "                       placed against its own puppy as NAME's is against its\n"
    "                       puppy; each bitmap keeps its format and takes NAME's size\n"
    "  fit ITEMFOLDER --from NAME\n"
    "                       place the item of every other frame where the puppy under\n"
    "                       NAME's item moved (searched within 16 pixels each way);\n"
    "                       prints each frame's shift, its residual (the sum of squared\n"
    "                       colour differences left) and how many pixels still differ;\n"
    "                       \"poor fit\" marks a frame where more than a quarter do or\n"
    "                       that stands out against the other frames; where the other\n"
    "                       variant's puppy moved otherwise, \"the puppies disagree\"\n"
    "                       names both shifts (the --variant one places the items);\n"
    "                       an empty NAME item is refused\n"
    "  recolour ITEMFOLDER --from RRGGBB --to RRGGBB\n"
    "                       replace one exact colour by another in the items (never\n"
    "                       by pure black 000000, which turns transparent at the next\n"
    "                       load)\n"
    "  apply ITEMFOLDER --from NAME --changed FILE\n"
    "                       write the pixels in which FILE differs from frame NAME's\n"
    "                       bitmap into the other frames, at the same item\n"
    "                       coordinates (with --against-puppy: at the same place\n"
    "                       against each frame's puppy); every other pixel and the\n"
    "                       anchors stay; changes outside a frame's bitmap are named\n"
    "                       and left out\n";

const char* const kFramesOptions =
    "  --rows FROM..TO      work on rows FROM to TO of the item list, counted from 1\n"
    "                       in the editor's row order; either end may be left out\n"
    "                       (default: every row)\n"
    "  --variant f|m        copy, fit, apply: the puppy variant the place is kept\n"
    "                       against\n"
    "                       (default: f)\n"
    "  --changed FILE       apply: NAME's item as edited, a bitmap\n"
    "  --against-puppy      apply: the changes keep their place against the puppy\n"
    "  --convert            copy: a frame whose colour table cannot hold the source's\n"
    "                       colours takes the source's format (else nothing is written)\n"
    "  --dry-run            print what would be written, and write nothing\n"
    "  --puppies DIR        folder holding puppy_f and puppy_m (default: the folder\n"
    "                       of the program)\n";

const char* const kExitStatus =
    "Exit status:\n"
    "  0  nothing is wrong (warnings alone included, unless --strict)\n"
    "  1  check found an error, a frame or an output file failed, new found a file\n"
    "     already there, frames could write nothing, or memory ran out (the step\n"
    "     is named)\n"
    "  2  the command line is not valid\n";

} // namespace

std::string version()
{
    return std::string(kProgram) + " (Zarvel) " + ZARVEL_VERSION + "\n";
}

std::string general()
{
    return std::string("Usage: ") + kProgram + " COMMAND ITEMFOLDER [OPTION]...\n"
           "Check an item folder of the sprite editor Zarvel, render all its frames\n"
           "composed exactly as the editor's preview shows them, start a new one, work on\n"
           "many of its frames at once, or bring its frames out to PNG files and back.\n"
           "\n"
           "Commands:\n"
           "  check [PACK | ITEMFOLDER...]\n"
           "                       report what makes a frame wrong in the editor: missing\n"
           "                       or refused anchors, near-miss keys, misleading labels,\n"
           "                       keys without bitmaps, missing, empty or unreadable\n"
           "                       bitmaps, black pixels, pixels outside the preview\n"
           "  render ITEMFOLDER    compose every frame with the puppy and write a sprite\n"
           "                       sheet, optionally its JSON and an animated GIF\n"
           "  new FOLDER           start an item: a blank white bitmap for every puppy\n"
           "                       frame and a liste.txt with a block for each\n"
           "  export ITEMFOLDER OUTDIR\n"
           "                       write every frame as a PNG with alpha (white\n"
           "                       transparent) for paint programs\n"
           "  import ITEMFOLDER FILE.png...\n"
           "                       bring PNG files into the frames of the same names, in\n"
           "                       each bitmap's own format\n"
           "  frames ACTION ITEMFOLDER\n"
           "                       move, copy, fit, recolour or apply changes to the items\n"
           "                       of many frames at once; every file changes together or\n"
           "                       none does\n"
           "\n"
           "Options of check:\n" +
           kCheckOptions +
           "\n"
           "Options of render:\n" +
           kRenderOptions +
           "\n"
           "Options of new:\n" +
           kNewOptions +
           "\n"
           "Actions of frames:\n" +
           kFramesActions +
           "\n"
           "Options of frames:\n" +
           kFramesOptions +
           "\n"
           "General options:\n"
           "  -h, --help           display this help and exit (after a command: its help)\n"
           "      --version        output version information and exit\n"
           "\n" +
           kExitStatus +
           "\n"
           "Findings are printed one a line as PATH:LINE: error|warning|note: MESSAGE [RULE],\n"
           "the line being that of the anchor list where one applies. Control characters in\n"
           "paths and list texts are escaped (\\t, \\n, \\xHH), and so is a blank after a\n"
           "colon in a path (\\x20).\n";
}

std::string check()
{
    return std::string("Usage: ") + kProgram + " check [PACK | ITEMFOLDER...] [--puppies DIR] [--json]\n"
           "       [--strict] [--verbose] [--format F] [--jobs N] [--shard K/N] [--rules]\n"
           "       [--error RULE] [--warn RULE] [--ignore RULE] [--changed-since REF]\n"
           "Check the anchor lists and bitmaps of every frame of ITEMFOLDER against both\n"
           "puppy variants, and the lists' keys against the bitmaps there are: errors make\n"
           "a frame fail in the editor (or show nothing of the item), warnings make it show\n"
           "wrong or leave it out of the editor's list. A PACK (a folder with\n"
           "zarvel-pack.toml; without a path, the one of the current folder or above) is\n"
           "checked item by item in one run; an item folder inside a pack is checked\n"
           "against the pack's figure with the pack's [check] levels.\n"
           "\n"
           "Options:\n" +
           kCheckOptions + "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string render()
{
    return std::string("Usage: ") + kProgram +
           " render ITEMFOLDER... --sheet OUT.png [--variant f|m|both]\n"
           "       [--background COLOUR] [--tint RRGGBB] [--rows FROM..TO] [--scale N]\n"
           "       [--columns N] [--json OUT.json [--frame-names path|index]]\n"
           "       [--gif OUT.gif] [--gif-per-animation DIR] [--delay MS|NAME=MS,...]\n"
           "       [--layer item|puppy|both] [--prefix P] [--trim] [--pack] [--padding N]\n"
           "       [--extrude N] [--max-size N] [--power-of-two] [--no-alpha-bleed]\n"
           "       [--phaser-multiatlas FILE] [--godot3 FILE.tres] [--godot4 FILE.tres]\n"
           "       [--keep-going] [--puppies DIR]\n"
           "Compose every frame of ITEMFOLDER as the editor's preview does and write them\n"
           "as a sprite sheet. A frame that fails is named on standard error, and then no\n"
           "output is written (with --keep-going the frame is left out instead). Every\n"
           "output is written to a temporary file and put in place only when all were\n"
           "written. An output may not be a bitmap (*.bmp) or liste.txt of the item folder\n"
           "or of either puppy folder (also through a link, and also one that does not\n"
           "exist yet), another file the run reads, a folder, device or FIFO, or another\n"
           "output's file.\n"
           "\n"
           "Options:\n" +
           kRenderOptions + "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string newItem()
{
    return std::string("Usage: ") + kProgram
           + " new FOLDER [--like ITEMFOLDER] [--size WxH] [--format 8|24] [--puppies DIR]\n"
             "Start an item in FOLDER (made when missing): for every frame bitmap of the puppy\n"
             "folders, both variants' names in row order, a blank white bitmap of the same\n"
             "name, and a liste.txt with one block for each frame, its values those of\n"
             "--like's list, or else those that put the item's top-left corner on its puppy\n"
             "frame's (the female's, else the male's): of the puppy's size, the item covers\n"
             "its puppy frame. Nothing that exists is replaced: when one of the files is\n"
             "there already, nothing is written and the status is 1.\n"
             "\n"
             "Options:\n"
           + kNewOptions + "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string exportPng()
{
    return std::string("Usage: ") + kProgram + " export ITEMFOLDER OUTDIR [--rows FROM..TO] [--force] [--puppies DIR]\n"
           "Write each frame bitmap NAME.bmp of ITEMFOLDER as OUTDIR/NAME.png (made when\n"
           "missing), RGBA with white as alpha 0, for paint programs. No file is replaced\n"
           "unless --force; all files are put in place only when every one was written.\n"
           "No PNG may land on a bitmap or liste.txt of ITEMFOLDER or of a puppy folder,\n"
           "through any link.\n"
           "\n"
           "Options:\n"
           "  --rows FROM..TO      only rows FROM to TO of the item list, counted from 1\n"
           "  --force              replace PNG files that exist\n"
           "  --puppies DIR        the folder holding puppy_f/ and puppy_m/ (default: the\n"
           "                       program's folder)\n"
           "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string importPng()
{
    return std::string("Usage: ") + kProgram + " import ITEMFOLDER FILE.png... [--strict] [--puppies DIR]\n"
           "Bring each PNG into the bitmap of ITEMFOLDER with the same name (walk_3.png into\n"
           "walk_3.bmp), in that bitmap's own format (depth, colour table, compression); a\n"
           "missing bitmap is made in the format of the folder's others. Alpha below 128\n"
           "becomes white (transparent), pure black becomes 010101, and other colours the\n"
           "nearest entry of the bitmap's colour table, reported per file. A bitmap that\n"
           "already shows its image is left as it is. All files or none are written. A\n"
           "puppy folder, and a bitmap that leads to a puppy's file, are never written.\n"
           "\n"
           "Options:\n"
           "  --strict             write nothing when a colour table cannot hold a colour\n"
           "  --puppies DIR        the folder holding puppy_f/ and puppy_m/ (default: the\n"
           "                       program's folder)\n"
           "  -h, --help           display this help and exit\n\n" + kExitStatus;
}

std::string frames()
{
    return std::string("Usage: ") + kProgram
           + " frames ACTION ITEMFOLDER [--rows FROM..TO] [--dry-run] [--puppies DIR]\n"
             "       (move --by DX,DY | copy --from NAME [--variant f|m] [--convert]\n"
             "       | fit --from NAME [--variant f|m] | recolour --from RRGGBB --to RRGGBB\n"
             "       | apply --from NAME --changed FILE [--against-puppy] [--variant f|m])\n"
             "Work on the items of many frames of ITEMFOLDER at once, as the editor's Frames\n"
             "window does. Every file that changes is written together: first each to a\n"
             "temporary file, then all renamed; when one fails, none stays changed. Bitmaps\n"
             "keep their format and are written as the editor saves them (pure black, which\n"
             "the editor shows as empty, becomes white); anchors go into the item folder's\n"
             "liste.txt, a frame without a block getting one. The puppies' files are never\n"
             "written. One line is printed for each file written; a frame that cannot be\n"
             "done is named on standard error, and then nothing is written; so is a file\n"
             "another program changed after it was read, before the renames.\n"
             "\n"
             "Actions:\n"
           + kFramesActions + "\nOptions:\n" + kFramesOptions + "  -h, --help           display this help and exit\n\n"
           + kExitStatus;
}

std::string tryHelp(const std::string& command)
{
    return std::string("Try '") + kProgram + (command.empty() ? "" : " " + command) + " --help' for more information.\n";
}

} // namespace zarvel::cli::help
