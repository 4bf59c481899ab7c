/*
 * Turns the words of a command line into an Invocation for the rest of the program to run.
 * parseArguments looks at the first word, presets the default puppy folder where the command has
 * one, and has the remaining words read through that command's table. The table builders run
 * nothing themselves: they return rows and callbacks that write straight into the options struct
 * they were given, so that struct must outlive its table. Checks of a single value sit in its
 * row's callback, while checks that need the whole line, such as a missing operand, sit in the
 * table's finish function. Bad input ends in a UsageError, and code after a failed check relies on
 * never being reached.
 */
#include "cli/Options.h"

#include "cli/Frames.h"
#include "cli/RefitCommand.h"
#include "core/check/CheckRules.h"
#include "core/frame/Colourway.h"
#include "core/files/Failure.h"
#include "core/files/NewItem.h"
#include "core/files/PTools.h"

#include <cstdlib>
#include <memory>
#include <optional>

namespace zarvel::cli {

bool hasPngExtension(const std::string& path)
{
    const std::string name = core::namePart(path);
    // The length test must come first: on a shorter name size() - 4 would wrap round to a huge
    // index. A bare ".png" has exactly four characters and is refused, since nothing is left for
    // the name itself; "a.PNG" passes.
    if (name.size() <= 4 || name[name.size() - 4] != '.')
        return false;
    std::string extension = name.substr(name.size() - 3);
    // Lower-cases ASCII letters by hand, so the result doesn't depend on the locale.
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "png";
}

bool parseInt(const std::string& text, int& value)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the atoi below can't
    // overflow. Leading zeros count towards the nine: "007" is 7, but "0000000001" is refused. On
    // false, `value` is left as it was.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

// Splits at the first ".." and reads each side on its own. "3..7" gives 3 and 7, "3.." gives 3 and
// 0, "..4" gives 1 and 4, and a plain "5" stands for both ends, so it means row 5 alone. ".." and
// an empty text name no end at all and are refused.
void parseRows(const std::string& command, const std::string& text, int& firstRow, int& lastRow)
{
    const std::size_t dots = text.find("..");
    const std::string from = dots == std::string::npos ? text : text.substr(0, dots);
    const std::string to = dots == std::string::npos ? text : text.substr(dots + 2);
    // These defaults stand in for an end that was left out. A typed 0 can't pass as the "to the
    // end" value: in "..0" last is 0, which is below first, so the test refuses it. "0..2" fails
    // on first < 1 and "7..3" on last < first.
    int first = 1;
    int last = 0;
    if ((!from.empty() && !parseInt(from, first)) || (!to.empty() && !parseInt(to, last)) || first < 1
        || (!to.empty() && last < first) || (from.empty() && to.empty()))
        failUsage(command, "invalid rows '" + text + "': expected FROM..TO, counted from 1");
    // Stored only after every test has passed, so a refused text leaves the caller's rows
    // untouched.
    firstRow = first;
    lastRow = to.empty() ? 0 : last;
}

namespace {

const char* const kPuppiesHelp = "folder holding puppy_f and puppy_m (default: the folder\n"
                                 "of the program)";

// "WxH" of two numbers from 1 to 65535.
bool parseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x of either case. A second one, as in "1x2x3", ends up in the height
    // text "2x3" and fails there as no number. The outputs may be written even when the result is
    // false: "12x" sets width to 12 before the empty height fails.
    const std::size_t x = text.find_first_of("xX");
    return x != std::string::npos && parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height)
        && width >= 1 && height >= 1 && width <= 65535 && height <= 65535;
}

// Begins at 1 because args[0] is the command. The words are compared without regard to their
// place, so a -h standing where another option's value belongs also counts as a request for help.
bool wantsHelp(const std::vector<std::string>& args)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h")
            return true;
    }
    return false;
}

} // namespace

// The callback keeps a reference to the string, not a copy, so `puppiesFolder` must live as long
// as the row. checkTable writes its own row instead of using this one, because it also has to
// record that the option was given.
OptionRow puppiesRow(const std::string& help, std::string& puppiesFolder)
{
    return {"--puppies", "DIR", help, [&puppiesFolder](const std::string& v) { puppiesFolder = core::WithBackslash(v); }};
}

CommandTable checkTable(CheckOptions& options)
{
    CommandTable table;
    table.name = "check";
    table.usage = "check [PACK | ITEMFOLDER...] [--puppies DIR] [--json]\n"
                  "       [--strict] [--verbose] [--format F] [--jobs N] [--shard K/N] [--rules]\n"
                  "       [--error RULE] [--warn RULE] [--ignore RULE] [--changed-since REF]\n"
                  "       [--outfit NAME] [--figure-before DIR]\n";
    table.about = "Check the anchor lists and bitmaps of every frame of ITEMFOLDER against both\n"
                  "puppy variants, and the lists' keys against the bitmaps there are: errors make\n"
                  "a frame fail in the editor (or show nothing of the item), warnings make it show\n"
                  "wrong or leave it out of the editor's list. A PACK (a folder with\n"
                  "zarvel-pack.toml; without a path, the one of the current folder or above) is\n"
                  "checked item by item in one run; an item folder inside a pack is checked\n"
                  "against the pack's figure with the pack's [check] levels.\n";
    // A by-reference capture of `o` refers to the caller's struct and not to this local name, so
    // the callbacks stay valid after the function returns, for as long as the struct does.
    CheckOptions& o = options;
    // --error, --warn, --ignore: the rule's level, or none.
    const auto level = [&o](const std::optional<core::Severity> severity) {
        // `severity` is captured by value since it is a parameter of the outer lambda and is gone
        // by the time the option is read; a reference to it would dangle.
        return [&o, severity](const std::string& rule) {
            if (!core::findCheckRule(rule))
                failUsage("check", "unknown rule '" + rule + "' (zarvel-cli check --rules lists them)");
            // Appended without looking for an earlier entry: "--error R --ignore R" leaves two
            // entries for R, in the order typed. An entry without a severity stands for --ignore.
            o.ruleLevels.emplace_back(rule, severity);
        };
    };
    // Shared by --jobs and -j. An explicit 0 is refused although 0 is the field's default, meaning
    // one thread per core; to get that default, the option has to be left out.
    const auto jobs = [&o](const std::string& v) {
        if (!parseInt(v, o.jobs) || o.jobs < 1 || o.jobs > 1024)
            failUsage("check", "invalid jobs '" + v + "': expected 1 to 1024 worker threads");
    };
    // A row holds the option, the placeholder of its value, the help text and the callback. Rows
    // with an empty placeholder are switches, whose callbacks ignore the text they are passed.
    // --warn and --ignore have no help text of their own: the --error row carries a last field
    // that names all three.
    table.options = {
        {"--puppies", "DIR",
         "folder holding puppy_f and puppy_m (default: the folder\n"
         "of the program, as for the editor)",
         [&o](const std::string& v) {
             // parseArguments has already put the program's folder here, so the path alone can't
             // tell a default from a choice; puppiesGiven records the difference.
             o.puppiesFolder = core::WithBackslash(v);
             o.puppiesGiven = true;
         }},
        {"--json", "", "print the findings as JSON instead of lines", [&o](const std::string&) { o.json = true; }},
        {"--strict", "", "let warnings count as errors for the exit status",
         [&o](const std::string&) { o.strict = true; }},
        {"--verbose", "", "also print the findings whose level is note", [&o](const std::string&) { o.verbose = true; }},
        // Options of a pack's check.
        {"--format", "text|json|sarif|github",
         "print lines (default), one JSON document, a SARIF 2.1.0\n"
         "log, or GitHub Actions annotation lines",
         [&o](const std::string& v) {
             if (v == "text")
                 o.format = CheckFormat::Text;
             else if (v == "json")
                 o.format = CheckFormat::Json;
             else if (v == "sarif")
                 o.format = CheckFormat::Sarif;
             else if (v == "github")
                 o.format = CheckFormat::Github;
             else
                 failUsage("check", "invalid format '" + v + "': expected text, json, sarif or github");
         }},
        {"--rules", "", "list every rule id with its default level and exit",
         [&o](const std::string&) { o.listRules = true; }},
        {"--error", "RULE", "set a rule's level, after the pack's [check] section", level(core::Severity::Error),
         "--error RULE, --warn RULE, --ignore RULE"},
        {"--warn", "RULE", "", level(core::Severity::Warning)},
        {"--ignore", "RULE", "", level(std::nullopt)},
        {"--jobs", "N",
         "check items on N threads (default: one per core); the\n"
         "output is the same for every N",
         jobs},
        {"-j", "N", "", jobs},
        {"--shard", "K/N", "check only the Kth of N stable parts of the items",
         [&o](const std::string& v) {
             // "2/4" is part 2 of 4. "4" has no slash, "0/4" and "5/4" fall outside 1 to N, and
             // "1/2/3" splits at its first slash, leaving "2/3", which is no number.
             const std::size_t slash = v.find('/');
             if (slash == std::string::npos || !parseInt(v.substr(0, slash), o.shardPart)
                 || !parseInt(v.substr(slash + 1), o.shardCount) || o.shardCount < 1 || o.shardPart < 1
                 || o.shardPart > o.shardCount)
                 failUsage("check", "invalid shard '" + v + "': expected K/N with 1 <= K <= N");
         }},
        {"--changed-since", "REF",
         "check only the items whose files changed since the git\n"
         "commit REF (every item when the figure or the pack file\n"
         "changed)",
         [&o](const std::string& v) {
             o.changedSince = v;
             // The empty test must come before the look at the first character. A leading '-' is
             // refused because on a git command line such a text reads as an option, not as a
             // commit.
             if (o.changedSince.empty() || o.changedSince[0] == '-')
                 failUsage("check", "invalid commit '" + o.changedSince + "' for --changed-since");
         }},
        {"--outfit", "NAME",
         "check the outfit NAME of the pack alone for items hidden\n"
         "by those drawn over them (default: every outfit)",
         [&o](const std::string& v) { o.outfit = v; }},
        {"--figure-before", "DIR",
         "the figure as it was (puppy_f and puppy_m): name the item\n"
         "frames a refit would move",
         [&o](const std::string& v) { o.figureBefore = core::WithBackslash(v); }},
    };
    // A pack folder, or item folders; none: the pack of the current folder.
    table.operand = [&o](const std::string& arg) { o.paths.push_back(arg); };
    // Settles what depends on the whole line. --json wins over --format wherever it stands:
    // "--json --format sarif" ends as Json. The reverse isn't mirrored, as --format json leaves
    // `json` false, so `format` is the field that tells how to print.
    table.finish = [&o] {
        if (o.json)
            o.format = CheckFormat::Json;
        // Without operands itemFolder stays as it was; `paths` being empty is what stands for the
        // pack of the current folder.
        if (!o.paths.empty())
            o.itemFolder = o.paths.front();
    };
    return table;
}

CommandTable newTable(core::NewItemRequest& options)
{
    CommandTable table;
    table.name = "new";
    table.usage = "new FOLDER [--like ITEMFOLDER] [--size WxH] [--format 8|24] [--puppies DIR]\n";
    table.about = "Start an item in FOLDER (made when missing): for every frame bitmap of the puppy\n"
                  "folders, both variants' names in row order, a blank white bitmap of the same\n"
                  "name, and a liste.txt with one block for each frame, its values those of\n"
                  "--like's list, or else those that put the item's top-left corner on its puppy\n"
                  "frame's (the female's, else the male's): of the puppy's size, the item covers\n"
                  "its puppy frame. Nothing that exists is replaced: when one of the files is\n"
                  "there already, nothing is written and the status is 1.\n";
    table.options = {
        {"--like", "ITEMFOLDER",
         "take each frame's size, format and anchor values from the\n"
         "frame of the same name in ITEMFOLDER",
         [&options](const std::string& v) { options.likeFolder = core::WithBackslash(v); }},
        {"--size", "WxH",
         "size of every blank bitmap, at most 16384 per side\n"
         "(default: that of the --like frame, else of the puppy frame)",
         [&options](const std::string& v) {
             // parseSize allows up to 65535 per side, more than the help text of this option does.
             // A size such as 20000x10 therefore gets past this test, and the narrower limit is
             // left to checkNewItemSize.
             if (!parseSize(v, options.width, options.height))
                 failUsage("new", "invalid size '" + v + "': expected WxH, each 1 to "
                                      + std::to_string(core::kNewItemMaxSide));
             // A core::Failure is turned into a usage error with the same text, so that a bad size
             // is reported like any other bad argument of `new`.
             try {
                 core::checkNewItemSize(options.width, options.height);
             } catch (const core::Failure& failure) {
                 failUsage("new", failure.what());
             }
         }},
        {"--format", "8|24",
         "bits per pixel of every blank bitmap (default: that of the\n"
         "--like frame, else 24)",
         [&options](const std::string& v) {
             if (v != "8" && v != "24")
                 failUsage("new", "invalid format '" + v + "': expected 8 or 24 bits per pixel");
             options.bitsPerPixel = v == "8" ? 8 : 24;
         }},
        puppiesRow(kPuppiesHelp, options.puppiesFolder),
    };
    table.operand = [&options](const std::string& arg) {
        // A folder that is already filled marks the second operand, so options.folder has to be
        // empty when reading starts.
        if (!options.folder.empty())
            failUsage("new", "one folder only: '" + arg + "'");
        options.folder = core::WithBackslash(arg);
    };
    table.finish = [&options] {
        if (options.folder.empty())
            failUsage("new", "missing FOLDER");
    };
    return table;
}

CommandTable exportTable(ExportOptions& options)
{
    CommandTable table;
    table.name = "export";
    table.usage = "export ITEMFOLDER OUTDIR [--rows FROM..TO] [--force] [--puppies DIR]\n";
    table.about = "Write each frame bitmap NAME.bmp of ITEMFOLDER as OUTDIR/NAME.png (made when\n"
                  "missing), RGBA with white as alpha 0, for paint programs. No file is replaced\n"
                  "unless --force; all files are put in place only when every one was written.\n"
                  "No PNG may land on a bitmap or liste.txt of ITEMFOLDER or of a puppy folder,\n"
                  "through any link.\n";
    table.options = {
        {"--rows", "FROM..TO", "only rows FROM to TO of the item list, counted from 1",
         [&options](const std::string& v) { parseRows("export", v, options.firstRow, options.lastRow); }},
        {"--force", "", "replace PNG files that exist", [&options](const std::string&) { options.force = true; }},
        puppiesRow("the folder holding puppy_f/ and puppy_m/ (default: the\n"
                   "program's folder)",
                   options.puppiesFolder),
    };
    // Both callbacks outlive this function and must see the same list, hence a shared pointer that
    // each holds a copy of. The list lives as long as the table and is never cleared, so a table
    // serves for one reading only.
    const auto operands = std::make_shared<std::vector<std::string>>(); // ITEMFOLDER, then OUTDIR
    table.operand = [operands](const std::string& arg) { operands->push_back(arg); };
    // The count is judged at the end, when too few and too many can be told apart. The two options
    // are written only when there are exactly two operands, which also makes the indexing below
    // valid.
    table.finish = [&options, operands] {
        if (operands->size() != 2)
            failUsage("export", operands->size() < 2 ? "expected ITEMFOLDER and OUTDIR"
                                                     : "one item folder and one OUTDIR only");
        options.itemFolder = (*operands)[0];
        options.outFolder = (*operands)[1];
    };
    return table;
}

CommandTable importTable(ImportOptions& options)
{
    CommandTable table;
    table.name = "import";
    table.usage = "import ITEMFOLDER FILE.png... [--strict] [--puppies DIR]\n";
    table.about = "Bring each PNG into the bitmap of ITEMFOLDER with the same name (walk_3.png into\n"
                  "walk_3.bmp), in that bitmap's own format (depth, colour table, compression); a\n"
                  "missing bitmap is made in the format of the folder's others. Alpha below 128\n"
                  "becomes white (transparent), pure black becomes 010101, and other colours the\n"
                  "nearest entry of the bitmap's colour table, reported per file. A bitmap that\n"
                  "already shows its image is left as it is. All files or none are written. A\n"
                  "puppy folder, and a bitmap that leads to a puppy's file, are never written.\n";
    table.options = {
        {"--strict", "", "write nothing when a colour table cannot hold a colour",
         [&options](const std::string&) { options.strict = true; }},
        puppiesRow("the folder holding puppy_f/ and puppy_m/ (default: the\n"
                   "program's folder)",
                   options.puppiesFolder),
    };
    // The first operand is the item folder whatever it looks like. "import walk_3.png" takes
    // walk_3.png as the folder and then fails with "missing FILE.png". The extension is tested
    // from the second operand on.
    table.operand = [&options](const std::string& arg) {
        if (options.itemFolder.empty())
            options.itemFolder = arg;
        else if (!hasPngExtension(arg))
            failUsage("import", "'" + arg + "' is no PNG file: its name must end in .png");
        else
            options.files.push_back(arg);
    };
    table.finish = [&options] {
        // Testing `files` is enough: a file is only ever added once itemFolder is filled, so a
        // non-empty list implies a folder. The message then names whichever of the two is missing
        // first.
        if (options.files.empty())
            failUsage("import", options.itemFolder.empty() ? "missing ITEMFOLDER" : "missing FILE.png");
    };
    return table;
}

CommandTable diffTable(DiffOptions& options)
{
    CommandTable table;
    table.name = "diff";
    table.usage = "diff ITEMFOLDER --against REF|FOLDER [--png OUT.png] [--variant f|m]\n"
                  "       [--outfit NAME] [--scale N] [--puppies DIR]\n";
    table.about = "Compare every frame of ITEMFOLDER, composed on its puppy as the editor shows it,\n"
                  "with the same frame of an earlier state of the item: another item folder, or the\n"
                  "item folder's files at the git commit REF. Prints a line per frame that changed\n"
                  "with the count of preview pixels that differ (anchors moved count as much as\n"
                  "pixels painted), and with --png writes one picture: a row per changed frame,\n"
                  "before, after, and after with the changed pixels marked. Exit status 1 when any\n"
                  "frame changed, 0 when none did.\n";
    // The text of --against is stored as typed; nothing here looks at the disk or at git to settle
    // whether it names a folder or a commit.
    table.options = {
        {"--against", "REF|FOLDER", "the earlier state: an item folder, else a git commit",
         [&options](const std::string& v) { options.against = v; }},
        {"--png", "OUT.png", "write the picture of the changed frames",
         [&options](const std::string& v) {
             if (!hasPngExtension(v))
                 failUsage("diff", "'" + v + "' is no PNG file: its name must end in .png");
             options.png = v;
         }},
        {"--variant", "f|m", "the puppy the frames are composed on (default: f)",
         [&options](const std::string& v) {
             if (v != "f" && v != "m")
                 failUsage("diff", "invalid variant '" + v + "': expected f or m");
             options.variant = v == "m" ? core::Variant::Male : core::Variant::Female;
         }},
        {"--outfit", "NAME",
         "compose the frames on the outfit NAME of the item's pack,\n"
         "its other items as they are now, instead of the bare figure",
         [&options](const std::string& v) { options.outfit = v; }},
        {"--scale", "N", "enlarge the picture N times, 1 to 8 (default: 2)",
         [&options](const std::string& v) {
             // parseInt stores the number before the range is tested, so the option already holds
             // a refused value such as 9 when the failure is raised.
             if (!parseInt(v, options.scale) || options.scale < 1 || options.scale > 8)
                 failUsage("diff", "invalid scale '" + v + "': expected 1 to 8");
         }},
        puppiesRow("the folder holding puppy_f/ and puppy_m/ (default: the\n"
                   "figure of the item's pack, else the program's folder)",
                   options.puppiesFolder),
    };
    table.operand = [&options](const std::string& arg) {
        if (!options.itemFolder.empty())
            failUsage("diff", "one item folder only: '" + arg + "'");
        options.itemFolder = arg;
    };
    // The folder is tested first, so a bare `diff` complains of ITEMFOLDER and only then, once
    // that is given, of --against.
    table.finish = [&options] {
        if (options.itemFolder.empty())
            failUsage("diff", "missing ITEMFOLDER");
        if (options.against.empty())
            failUsage("diff", "missing --against REF|FOLDER");
    };
    return table;
}

std::string folderName(const std::string& folder)
{
    std::string path = folder;
    // Folders are often kept with a '/' at the end, which has to go before the name is taken;
    // "coats/hat//" also gives "hat". Stopping at one character keeps "/" from becoming empty, and
    // the size test keeps back() off an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return core::namePart(path);
}

bool parseHexColor(const std::string& text, core::TColor& color)
{
    // The core:: qualifier is needed: the bare name would find this very function.
    return core::parseHexColor(text, color);
}

Invocation parseArguments(const std::vector<std::string>& args, const std::string& programFolder)
{
    Invocation invocation;
    if (args.empty())
        throw UsageError("", "missing command");
    const std::string& first = args[0];
    // --help, -h and --version count as commands only in first place; whatever follows them is
    // ignored.
    if (first == "--help" || first == "-h") {
        invocation.command = Command::Help;
        return invocation;
    }
    if (first == "--version") {
        invocation.command = Command::Version;
        return invocation;
    }
    // This list and the chain of branches below must be kept in step. The chain's last else takes
    // any name it doesn't mention, so a command added here without a branch of its own would be
    // read as `new`. A word that isn't listed is called an option when it starts with '-', else a
    // command.
    if (first != "check" && first != "render" && first != "new" && first != "export" && first != "import"
        && first != "frames" && first != "diff" && first != "refit")
        throw UsageError("", first.rfind("-", 0) == 0 ? "unknown option '" + first + "'"
                                                      : "unknown command '" + first + "'");
    // Comes before any table is read, so a request for help wins over mistakes elsewhere on the
    // line: "new --size bad --help" shows the help.
    if (wantsHelp(args)) {
        invocation.command = Command::CommandHelp;
        invocation.commandName = first;
        return invocation;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (first == "check") {
        invocation.command = Command::Check;
        // The default must be set before the arguments are read; set afterwards, it would
        // overwrite the folder that --puppies gave. The other branches that preset it follow the
        // same order.
        invocation.check.puppiesFolder = programFolder;
        readArguments(checkTable(invocation.check), rest);
    } else if (first == "render") {
        invocation.command = Command::Render;
        invocation.render.puppiesFolder = programFolder;
        readArguments(renderTable(invocation.render), rest);
    } else if (first == "export") {
        invocation.command = Command::Export;
        invocation.exportPng.puppiesFolder = programFolder;
        readArguments(exportTable(invocation.exportPng), rest);
    } else if (first == "import") {
        invocation.command = Command::Import;
        invocation.importPng.puppiesFolder = programFolder;
        readArguments(importTable(invocation.importPng), rest);
    } else if (first == "diff") {
        invocation.command = Command::Diff;
        invocation.diff.puppiesFolder = programFolder;
        readArguments(diffTable(invocation.diff), rest);
    } else if (first == "refit") {
        // No default folder is set here: for a refit an empty puppiesFolder has a meaning of its
        // own, the figure of the pack or else of the program, and a preset would hide that
        // --puppies was left out.
        invocation.command = Command::Refit;
        readArguments(refitTable(invocation.refit), rest);
    } else if (first == "frames") {
        invocation.command = Command::Frames;
        invocation.frames.puppiesFolder = programFolder;
        // The one command read here without a CommandTable; the arguments go first and the options
        // to fill second.
        parseFrames(rest, invocation.frames);
    } else {
        invocation.command = Command::New;
        invocation.start.puppiesFolder = programFolder;
        readArguments(newTable(invocation.start), rest);
    }
    // Only the options of the chosen command have been filled; those of the others still hold
    // their defaults, so `command` has to be looked at first.
    return invocation;
}

} // namespace zarvel::cli
