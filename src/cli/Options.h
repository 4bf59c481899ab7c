#pragma once

#include "core/bmp/Color.h"
#include "cli/CommandTable.h"
#include "cli/Diff.h"
#include "cli/PngTransfer.h"
#include "core/frame/Frame.h"
#include "core/files/NewItem.h"
#include "core/pack/PackFile.h"
#include "core/check/Finding.h"
#include "sheet/SheetLayout.h"

#include <map>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvel::cli {

// A command line that cannot be run; the text names what is wrong.
class UsageError : public std::runtime_error {
public:
    UsageError(const std::string& command, const std::string& text)
        : std::runtime_error(text), m_command(command) {}
    const std::string& command() const { return m_command; }

private:
    std::string m_command;
};

// Runs `work` and gives back what it returns; a layout the sheet library cannot make
// (sheet::LayoutFailure) becomes the UsageError of `command`, its text as it is.
template <class Work>
decltype(auto) usageOnLayoutFailure(const std::string& command, Work&& work)
{
    try {
        return work();
    } catch (const sheet::LayoutFailure& failure) {
        throw UsageError(command, failure.what());
    }
}

// How `check` prints its findings.
enum class CheckFormat { Text, Json, Sarif, Github };

struct CheckOptions {
    std::string itemFolder;    // the first of `paths`, naming the run in messages
    std::string puppiesFolder; // ends in '/'
    bool puppiesGiven = false; // --puppies was given: it wins over a pack's figure
    bool watch = false;        // --watch: render again at every change of the inputs
    bool repack = false;       // pack afresh instead of keeping the previous run's layout
    bool warnSheetSize = true; // renderSheet warns of a sheet too large (its sheet is the one written)
    bool json = false;
    bool strict = false;
    bool verbose = false;
    // A pack's check: a pack folder, or item folders; none: the pack of the current folder.
    std::vector<std::string> paths;
    CheckFormat format = CheckFormat::Text;
    int jobs = 0;              // worker threads; 0: one per core
    int shardPart = 1;         // --shard K/N: part K (1-based) of N
    int shardCount = 1;
    std::vector<std::pair<std::string, std::optional<core::Severity>>> ruleLevels; // --error/--warn/--ignore, in order
    bool listRules = false;
    std::string changedSince;  // a git commit; empty: every item
    std::string outfit;        // the one outfit checked for hidden items; empty: every outfit
    std::string figureBefore;  // the figure as it was: report the frames a refit would move
};

using sheet::FrameNames;

// A render: what its sheets hold (sheet::SheetLayout), where they are written and how the
// run goes.
struct RenderOptions : sheet::SheetLayout {
    RenderOptions();

    std::string sheetPath;
    std::string jsonPath;
    std::string gifPath;
    // Every item folder given, in order; itemFolder is the one being rendered. With more
    // than one, every key and animation name starts with its item's folder name.
    std::vector<std::string> itemFolders;
    std::string gifFolder; // --gif-per-animation: one GIF per variant and animation

    // Engine outputs.
    std::string phaserPath;       // --phaser-multiatlas: one JSON listing every page
    std::string godot3Path;       // --godot3: a SpriteFrames resource for Godot 3
    std::string godot4Path;       // --godot4: a SpriteFrames resource for Godot 4

    bool keepGoing = false; // write the outputs without the frames that failed
    bool puppiesGiven = false; // --puppies was given: it wins over a pack's figure
    bool watch = false;        // --watch: render again at every change of the inputs
    bool repack = false;       // pack afresh instead of keeping the previous run's layout
    int jobs = 0;              // worker threads composing items; 0: one per core
    int shardPart = 1;         // --shard K/N: part K (1-based) of N
    int shardCount = 1;
    // Each item folder's colourways (by the folder as given), each rendered as an item of
    // its own whose keys start with "NAME@COLOURWAY/"; filled from the pack.
    std::map<std::string, std::vector<core::PackColourway>> colourways;
    // The names keys start with, by folder as given, where not the folder's own name (an
    // item of a pack: its path in the pack).
    std::map<std::string, std::string> itemNames;
    // The pack's outfits whose every item is rendered (only the layout's `outfit` when
    // given) are the layout's `outfits`.
};

// `frames`: an operation on many frames of an item folder (core/FrameOperations.h).
enum class FramesAction { Move, Copy, Fit, Recolour, Apply };

struct FramesOptions {
    FramesAction action = FramesAction::Move;
    std::string itemFolder;    // ends in '/'
    std::string puppiesFolder; // ends in '/'
    int firstRow = 1;          // 1-based, inclusive
    int lastRow = 0;           // 0: to the last row
    int right = 0;             // move: preview pixels to the right and downwards
    int down = 0;
    std::string source;        // copy, fit: the frame's file name
    core::TColor fromColor = 0; // recolour
    core::TColor toColor = 0;
    core::Variant variant = core::Variant::Female; // copy, fit: the puppy the place is kept against
    bool convert = false;      // copy
    bool nearest = false;      // recolour: a table's nearest entry where it lacks the colour
    bool dryRun = false;
    // ---- frames apply ----
    std::string changedFile;   // the source's item as edited, against its file
    bool againstPuppy = false; // changes land against each frame's puppy, not its item
    // ---- end of frames apply ----
};

// `refit`: every item of a pack (or the item folders given) follows the figure's motion
// between an old and the current figure (core/Refit.h).
struct RefitOptions {
    std::vector<std::string> paths; // a pack folder or item folders; none: the current pack
    std::string figureBefore;       // holds puppy_f/ and puppy_m/ as they were; ends in '/'
    std::string puppiesFolder;      // --puppies: the figure now; empty: the pack's or the program's
    std::optional<core::Variant> variant; // the reference where the variants disagree; none: no reference
    bool dryRun = false;
};

enum class Command { Help, Version, CommandHelp, Check, Render, New, Export, Import, Frames, Diff, Refit };

struct Invocation {
    Command command = Command::Help;
    std::string commandName; // for CommandHelp
    CheckOptions check;
    RenderOptions render;
    core::NewItemRequest start; // for New
    ExportOptions exportPng;
    ImportOptions importPng;
    FramesOptions frames;
    DiffOptions diff;
    RefitOptions refit;
};

// Reads the arguments after the program name. `programFolder` is the default puppy folder.
// Fails with UsageError.
Invocation parseArguments(const std::vector<std::string>& args, const std::string& programFolder);

// The table of each command (CommandTable.h): reading it fills `options`; --help and the
// manual page list its rows. frames has its own (Frames.h).
CommandTable checkTable(CheckOptions& options);
CommandTable renderTable(RenderOptions& options);
CommandTable newTable(core::NewItemRequest& options);
CommandTable exportTable(ExportOptions& options);
CommandTable importTable(ImportOptions& options);
CommandTable diffTable(DiffOptions& options);

// The row of --puppies DIR with its --help text, reading into `puppiesFolder` (made to end
// in '/').
OptionRow puppiesRow(const std::string& help, std::string& puppiesFolder);

// A whole number of at most nine digits, no sign.
bool parseInt(const std::string& text, int& value);

// "--rows FROM..TO" (either end may be left out; counted from 1) into the first and last
// row, 0 for the last meaning to the end. Fails with UsageError of `command`.
void parseRows(const std::string& command, const std::string& text, int& firstRow, int& lastRow);

// Whether a path's name ends in ".png", in any case.
bool hasPngExtension(const std::string& path);

// A folder's own name: "coats/hat/" is "hat".
std::string folderName(const std::string& folder);

// "RRGGBB" (an optional leading '#') as a colour; false when the text is not one.
bool parseHexColor(const std::string& text, core::TColor& color);

} // namespace zarvel::cli
