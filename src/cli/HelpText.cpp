/*
 * Builds the usage texts as strings and leaves the printing to the caller. The table functions
 * fill in tables for an options object, so default-made objects are handed to them just to read
 * the rows out. The general help and each command's help end or nearly end with the same exit
 * statuses. A new command needs its lines in general() and a branch in command().
 */
#include "cli/HelpText.h"

#include "cli/Frames.h"
#include "cli/Options.h"
#include "cli/RefitCommand.h"

#ifndef ZARVEL_VERSION
// Used when the build defines no version: version() then gives "zarvel-cli (Zarvel) 0". A build
// that defines it must give a string literal, as it is added to a std::string.
#define ZARVEL_VERSION "0"
#endif

namespace zarvel::cli::help {

// A const at namespace scope would be local to this source; the extern declaration in the header
// is what lets others link to it. JsonLayout.cpp compares the "app" of earlier sheet files with
// this name, so after a change it no longer accepts files written under the old one.
const char* const kProgram = "zarvel-cli";

namespace {

const char* const kExitStatus =
    "Exit status:\n"
    "  0  nothing is wrong (warnings alone included, unless --strict)\n"
    "  1  check found an error, a frame or an output file failed, new found a file\n"
    "     already there, frames could write nothing, or memory ran out (the step\n"
    "     is named)\n"
    "  2  the command line is not valid\n";

// The rows of a command's table, read into options of its own that nothing uses.
template <typename Options>
std::string rowsOf(CommandTable (*table)(Options&))
{
    // The type follows from the function passed: rowsOf(checkTable) makes a CheckOptions. It is a
    // named variable, since the table takes a reference to it, and it lives until the rows are
    // made.
    Options unused;
    return optionRows(table(unused));
}

std::string actionsOfFrames()
{
    FramesOptions unused;
    return helpRows(framesTable(unused).actions);
}

} // namespace

std::string version()
{
    return std::string(kProgram) + " (Zarvel) " + ZARVEL_VERSION + "\n";
}

std::string general()
{
    // The first operand must be a std::string, as two literals cannot be added with +.
    // Neighbouring literals without a + are joined by the compiler, so a + is needed only around
    // the calls and constants.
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
           "  diff ITEMFOLDER --against REF|FOLDER\n"
           "                       the frames that changed against a git commit or another\n"
           "                       folder, composed on the puppy, with a picture of them\n"
           "  refit PACK --figure-before DIR\n"
           "                       move every item's anchors by the figure's own motion\n"
           "                       since DIR; every list changes together or none does\n"
           "\n"
           "Options of check:\n" +
           rowsOf(checkTable) +
           "\n"
           "Options of render:\n" +
           rowsOf(renderTable) +
           "\n"
           "Options of new:\n" +
           rowsOf(newTable) +
           "\n"
           "Actions of frames:\n" +
           actionsOfFrames() +
           "\n"
           "Options of frames:\n" +
           rowsOf(framesTable) +
           "\n"
           "Options of refit:\n" +
           rowsOf(refitTable) +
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

// One object of each type is made because each table function takes its own. They are declared
// before the table so that they outlive it, and only the chosen table function is called.
std::string command(const std::string& name)
{
    CheckOptions check;
    RenderOptions render;
    core::NewItemRequest start;
    ExportOptions exportPng;
    ImportOptions importPng;
    FramesOptions frames;
    DiffOptions diff;
    RefitOptions refit;
    // The last branch has no test: "new" and every name not listed above get the help of new, so
    // the caller must check the name first.
    const CommandTable table = name == "check"    ? checkTable(check)
                               : name == "diff"   ? diffTable(diff)
                               : name == "render" ? renderTable(render)
                               : name == "export" ? exportTable(exportPng)
                               : name == "import" ? importTable(importPng)
                               : name == "frames" ? framesTable(frames)
                               : name == "refit"  ? refitTable(refit)
                                                  : newTable(start);
    // Usage and about are joined with nothing between them, so any line break there must come from
    // the table's own texts.
    std::string text = std::string("Usage: ") + kProgram + " " + table.usage + table.about + "\n";
    if (!table.actions.empty())
        text += "Actions:\n" + helpRows(table.actions) + "\n";
    // The row for --help is added by hand after the table's rows, with its text starting in the
    // same column as in general().
    return text + "Options:\n" + optionRows(table) + "  -h, --help           display this help and exit\n\n"
           + kExitStatus;
}

std::string tryHelp(const std::string& command)
{
    // An empty command gives "Try 'zarvel-cli --help'", and "render" gives "Try 'zarvel-cli render
    // --help'".
    return std::string("Try '") + kProgram + (command.empty() ? "" : " " + command) + " --help' for more information.\n";
}

} // namespace zarvel::cli::help
