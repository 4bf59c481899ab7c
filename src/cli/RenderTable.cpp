// The table of `render`: its options, their --help texts and what reading them does.
#include "cli/Options.h"

#include "cli/HelpText.h"

#include "core/files/PTools.h"

#include <algorithm>
#include <map>
#include <memory>

namespace zarvel::cli {

// Options made anywhere, and not just those filled by renderTable, carry the program's name, since
// it is set here and not by a command-line callback.
RenderOptions::RenderOptions()
{
    app = help::kProgram;
}

namespace {

// Every check below counts on this call not coming back: the code after a failed check goes on as
// if the value were valid, and branches that end in it leave their option unset.
[[noreturn]] void fail(const std::string& text)
{
    failUsage("render", text);
}

// A number from `least` to `most`, for the option named `what` in its failure.
void readNumber(const std::string& v, int& value, int least, int most, const char* what)
{
    // The tests run left to right, so the range is looked at only once parseInt has succeeded.
    // Both ends are allowed: with 0 to 64, 64 passes and 65 fails. The number is parsed straight
    // into the option, so a refused 65 is already stored there when fail is called.
    if (!parseInt(v, value) || value < least || value > most)
        fail("invalid " + std::string(what) + " '" + v + "': expected " + std::to_string(least) + " to "
             + std::to_string(most));
}

// "MS", "NAME=MS" or a list of them separated by commas: the plain number for every
// animation, NAME=MS for the animation NAME.
void readDelays(const std::string& text, RenderOptions& options)
{
    // Walks the list one part at a time. For "200,walk=100" (12 characters) the first comma is at
    // 3, so the part is "200" and start becomes 4; no comma follows, so the part is "walk=100" and
    // start becomes 13, which ends the loop.
    std::size_t start = 0;
    // With <= and not <, an empty text, or the empty part after a trailing comma as in "200,", is
    // still read and checked; with < it would be dropped without a word.
    while (start <= text.size()) {
        // The last part has no comma: find then gives npos, which min cuts down to the length of
        // the text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        // The first equals sign splits the part, so "a=b=100" is the animation "a" with the value
        // "b=100". Without a sign the whole part is the value and the animation stays empty.
        const std::size_t equals = part.find('=');
        const std::string animation = equals == std::string::npos ? std::string() : part.substr(0, equals);
        const std::string value = equals == std::string::npos ? part : part.substr(equals + 1);
        int ms = 0;
        // "=100" has to be refused here: its animation is empty, and the test below would take it
        // for the plain number of every animation. 50 and 500 themselves are accepted.
        if ((equals != std::string::npos && animation.empty()) || !parseInt(value, ms) || ms < 50 || ms > 500)
            fail("invalid delay '" + part + "': expected 50 to 500 milliseconds, or NAME=MS for the animation NAME");
        // The plain number and the named ones are kept apart, so their order in the list does not
        // matter: "walk=100,200" means the same as "200,walk=100". Of two plain numbers, or two
        // for the same name, the later one wins; names from an earlier --delay stay.
        if (animation.empty())
            options.delayMs = ms;
        else
            options.animationDelays[animation] = ms;
        // After the last part this is one past the length of the text, which is what ends the
        // loop.
        start = comma + 1;
    }
}

// Sets the transparency and the colour together, so that the last --background given decides both.
// The words are matched exactly, in lower case, and anything else is tried as a hex colour.
void readBackground(const std::string& v, RenderOptions& options)
{
    // Assigned either way and not only set to true: "--background transparent --background black"
    // ends opaque.
    options.transparent = v == "transparent";
    // A transparent background still gets a colour, white, so none is left over from an earlier
    // --background.
    if (v == "white" || v == "transparent")
        options.background = core::clWhite;
    else if (v == "black")
        options.background = core::clBlack;
    else if (v == "blue")
        options.background = core::clBlue;
    else if (!parseHexColor(v, options.background))
        fail("invalid background '" + v + "': expected white, black, blue, RRGGBB or transparent");
}

// What the options of layers, several items and packed pages need of each other.
// `backgroundGiven`: --background was on the command line; a layer alone is transparent otherwise.
void checkAtlasOptions(RenderOptions& options, bool backgroundGiven)
{
    // This must come before the --trim check below, which reads the value set here: "--layer item
    // --trim" passes, while "--layer item --background white --trim" fails. The flag is needed
    // because the options alone do not tell a white that was asked for from the default.
    if ((options.layer == core::Layer::Item || options.layer == core::Layer::Puppy) && !backgroundGiven)
        options.transparent = true;
    // A dressed figure gets no transparent default from the test above, so --layer outfit with
    // --trim needs --background transparent spelled out.
    if (options.layer == core::Layer::Outfit && options.outfit.empty())
        fail("--layer outfit draws the figure dressed in an outfit: name it with --outfit NAME");
    // Counts the folders typed on the command line only. With one folder, or none (a pack of the
    // current folder), --prefix is allowed.
    if (options.itemFolders.size() > 1) {
        if (!options.prefix.empty())
            fail("--prefix names the keys of one item: with several, each item's keys start with its folder's name");
        std::map<std::string, std::string> named;
        // The map goes from a folder's name to the folder as typed. emplace leaves an existing
        // entry alone, so on a clash found.first is the earlier folder and the message can show
        // both. The same folder typed twice is refused as well.
        for (const std::string& folder : options.itemFolders) {
            const auto found = named.emplace(folderName(folder), folder);
            if (!found.second)
                fail("the item folders '" + found.first->second + "' and '" + folder
                     + "' have the same name, which their keys would start with");
        }
    }
    // Reads the transparency as the layer default above left it, not just as --background set it.
    if (options.trim && !options.transparent)
        fail("--trim keeps each frame's non-transparent bounds: it needs --background transparent");
    // Zero is let through, so "--padding 0" does no harm on a sheet laid out as a grid.
    if ((options.padding > 0 || options.extrude > 0) && !options.packs())
        fail("--padding and --extrude space packed frames: add --pack or --trim");
}

// A Godot text resource's path, for the option named `option` in its failure.
void readResourcePath(const std::string& v, std::string& path, const char* option)
{
    // Stored before it is checked, as the failure message quotes it from here.
    path = v;
    const std::size_t n = path.size();
    // The length goes first: for a path under 5 characters, n - 5 would wrap round to a huge
    // unsigned position and compare would throw std::out_of_range. The ending is matched by case,
    // so "a.TRES" is refused.
    if (n < 5 || path.compare(n - 5, 5, ".tres") != 0)
        fail(std::string(option) + " '" + path + "' is a Godot text resource: its name must end in .tres");
}

// What the options of engine outputs need of the others.
void checkEngineOptions(const RenderOptions& options)
{
    // Tests packs() and not the --pack flag alone, as --trim packs the frames too.
    if (options.powerOfTwo && !options.packs())
        fail("--power-of-two shapes packed pages: add --pack or --trim");
    // The test for empty is needed because two options not given are equal too. The paths are
    // compared as typed, so two spellings of one file count as different here.
    if (!options.godot3Path.empty() && options.godot3Path == options.godot4Path)
        fail("--godot3 and --godot4 name the same file '" + options.godot3Path + "'");
}

} // namespace

// Nothing is parsed here: the table holds callbacks that write into `options` when they are run.
// `options` must therefore outlive the returned table and its copies. Each callback checks its own
// value alone; whatever depends on several options waits for table.finish, so the order on the
// command line does not matter.
CommandTable renderTable(RenderOptions& options)
{
    // Shared by the --background callback and finish, both of which run after this function has
    // returned; a plain local bool captured by reference would be gone by then. Copies of the
    // table share the same flag.
    const auto backgroundGiven = std::make_shared<bool>(false);
    CommandTable table;
    table.name = "render";
    // Written by hand, apart from the list in table.options: an option added, renamed or removed
    // there has to be changed here too.
    table.usage = "render [PACK | ITEMFOLDER...] [--sheet OUT.png] [--variant f|m|both]\n"
                  "       [--background COLOUR] [--tint RRGGBB] [--rows FROM..TO] [--scale N]\n"
                  "       [--columns N] [--json OUT.json [--frame-names path|index]]\n"
                  "       [--gif OUT.gif] [--gif-per-animation DIR] [--delay MS|NAME=MS,...]\n"
                  "       [--layer item|puppy|both|outfit] [--outfit NAME] [--prefix P] [--trim]\n"
                  "       [--pack] [--padding N] [--extrude N] [--max-size N] [--repack]\n"
                  "       [--power-of-two] [--no-alpha-bleed] [--phaser-multiatlas FILE]\n"
                  "       [--godot3 FILE.tres] [--godot4 FILE.tres] [--watch] [--strict]\n"
                  "       [--jobs N] [--shard K/N] [--keep-going] [--puppies DIR]\n";
    table.about = "Compose every frame of ITEMFOLDER as the editor's preview does and write them\n"
                  "as a sprite sheet. A frame that fails is named on standard error, and then no\n"
                  "output is written (with --keep-going the frame is left out instead). Every\n"
                  "output is written to a temporary file and put in place only when all were\n"
                  "written. An output may not be a bitmap (*.bmp) or liste.txt of the item folder\n"
                  "or of either puppy folder (also through a link, and also one that does not\n"
                  "exist yet), another file the run reads, a folder, device or FIFO, or another\n"
                  "output's file. A PACK (without a path, the one of the current folder) renders\n"
                  "every item of it, and each item in each of its colourways. Beside the first\n"
                  "output, NAME.zarvel-outputs.json records what was written: the next run removes\n"
                  "the outputs of it that it no longer writes, keeps the packed frames that did\n"
                  "not change where they were, and with .zarvel-cache/ composes only the items\n"
                  "that changed (nothing at all when nothing did).\n";
    // The callbacks capture this by reference, which binds them to the caller's object and not to
    // this local name, so they stay valid after the return.
    RenderOptions& o = options;
    // An entry is the option's name, the name of its value, its help text and what reading it
    // does. Options with an empty value name are switches, and their callbacks ignore the string
    // passed to them.
    table.options = {
        {"--puppies", "DIR",
         "folder holding puppy_f and puppy_m (default: the pack's\n"
         "figure, else the folder of the program)",
         [&o](const std::string& v) {
             // puppiesGiven is what keeps the figure of a pack from taking the place of this
             // folder.
             o.puppiesFolder = core::WithBackslash(v);
             o.puppiesGiven = true;
         }},
        {"--variant", "f|m|both", "puppy variant to compose with (default: f)",
         [&o](const std::string& v) {
             // The list is replaced, not added to, so "--variant f --variant m" renders m alone.
             // With both, the female variant comes first.
             if (v == "f" || v == "m")
                 o.variants = {v == "m" ? core::Variant::Male : core::Variant::Female};
             else if (v == "both")
                 o.variants = {core::Variant::Female, core::Variant::Male};
             else
                 fail("invalid variant '" + v + "': expected f, m or both");
         }},
        {"--background", "COLOUR",
         "white, black, blue, RRGGBB, or transparent: empty pixels\n"
         "get alpha 0 in an RGBA sheet, and the GIF a transparent\n"
         "colour, each frame cleared before the next (default: white)",
         [&o, backgroundGiven](const std::string& v) {
             *backgroundGiven = true;
             // The flag is set even when the value is the default white, which keeps "--layer item
             // --background white" opaque.
             readBackground(v, o);
         }},
        {"--tint", "RRGGBB", "colour the puppy is tinted with (default: FF8000)",
         [&o](const std::string& v) {
             if (!parseHexColor(v, o.tint))
                 fail("invalid tint '" + v + "': expected RRGGBB");
         }},
        {"--rows", "FROM..TO",
         "render only rows FROM to TO of the item list, counted\n"
         "from 1 in the editor's row order; either end may be left\n"
         "out (default: every row)",
         [&o](const std::string& v) { parseRows("render", v, o.firstRow, o.lastRow); }},
        {"--scale", "N",
         "enlarge every frame N times, nearest neighbour, 1 to 16\n"
         "(default: 1)",
         [&o](const std::string& v) {
             if (!parseInt(v, o.scale) || o.scale < 1 || o.scale > 16)
                 fail("invalid scale '" + v + "': expected 1 to 16");
         }},
        {"--sheet", "OUT.png",
         "write the sprite sheet, a PNG (required); the frames of\n"
         "each variant in one row, the variants one below the other",
         [&o](const std::string& v) { o.sheetPath = v; }},
        {"--columns", "N",
         "wrap each variant's frames into rows of N frames; a sheet\n"
         "wider or higher than 8192 pixels, which many engines do\n"
         "not load as one texture, is warned about, naming the N\n"
         "that fits both ways, or what else makes the sheet smaller",
         [&o](const std::string& v) {
             // There is no upper limit here; only zero, negative numbers and text that is no
             // number are refused.
             if (!parseInt(v, o.columns) || o.columns < 1)
                 fail("invalid columns '" + v + "': expected a number of frames from 1");
         }},
        {"--json", "OUT.json",
         "write the frame rectangles in the sprite-sheet JSON hash\n"
         "layout, with \"animations\" (f/walk: its frames in row order)\n"
         "and a frame tag for each run of an animation's frames; the\n"
         "image is named by a URL relative to the JSON file, from the\n"
         "paths as given, percent-encoded where needed",
         [&o](const std::string& v) { o.jsonPath = v; }},
        {"--frame-names", "path|index",
         "key the JSON's frames VARIANT/NAME (default) or 0, 1, ...\n"
         "in sheet order, for importers that find frames by number",
         [&o](const std::string& v) {
             if (v == "path")
                 o.frameNames = FrameNames::Path;
             else if (v == "index")
                 o.frameNames = FrameNames::Index;
             else
                 fail("invalid frame names '" + v + "': expected path or index");
         }},
        {"--gif", "OUT.gif", "write a looping animated GIF, the variants side by side",
         [&o](const std::string& v) { o.gifPath = v; }},
        {"--delay", "MS",
         "frame duration in milliseconds, 50 to 500 (default: 250);\n"
         "GIF delays count in hundredths of a second, so they are\n"
         "rounded in turn: the GIF's running time stays within 5 ms\n"
         "of the delays asked for at every frame; NAME=MS sets the\n"
         "animation NAME's (--delay 200,walk=100,sit=250)",
         [&o](const std::string& v) { readDelays(v, o); }},
        {"--gif-per-animation", "DIR",
         "write one GIF per variant and animation into DIR\n"
         "(f_walk.gif, ...), made when missing",
         [&o](const std::string& v) { o.gifFolder = core::WithBackslash(v); }},
        {"--layer", "item|puppy|both|outfit",
         "draw the item alone (untinted, pure black left out), the\n"
         "tinted puppy alone, or both (default); a layer alone is\n"
         "transparent unless --background is given; outfit (with\n"
         "--outfit NAME): the figure dressed in the whole outfit, its\n"
         "items in its order, keys starting with NAME/",
         [&o](const std::string& v) {
             // Whether outfit has its --outfit NAME is left to finish, since the name may come
             // later on the command line.
             if (v == "item")
                 o.layer = core::Layer::Item;
             else if (v == "puppy")
                 o.layer = core::Layer::Puppy;
             else if (v == "both")
                 o.layer = core::Layer::Both;
             else if (v == "outfit")
                 o.layer = core::Layer::Outfit;
             else
                 fail("invalid layer '" + v + "': expected item, puppy, both or outfit");
         }},
        {"--outfit", "NAME",
         "with a pack: write the outfit NAME alone into the JSON's\n"
         "meta.outfits (default: every outfit of the pack whose items\n"
         "are all rendered); with --layer outfit, the outfit drawn",
         [&o](const std::string& v) { o.outfit = v; }},
        {"--prefix", "P",
         "start every key and animation name with P/; with several\n"
         "ITEMFOLDERs each starts with its folder's name",
         [&o](const std::string& v) {
             // An empty prefix is refused because checkAtlasOptions takes an empty one to mean
             // that --prefix was not given.
             o.prefix = v;
             if (o.prefix.empty())
                 fail("an empty --prefix");
         }},
        {"--trim", "",
         "keep only each frame's non-transparent bounds (needs a\n"
         "transparent background) and pack the frames",
         [&o](const std::string&) { o.trim = true; }},
        {"--pack", "", "pack the frames instead of laying them in a grid", [&o](const std::string&) { o.pack = true; }},
        {"--padding", "N", "empty pixels between packed frames (default: 0)",
         [&o](const std::string& v) { readNumber(v, o.padding, 0, 64, "padding"); }},
        {"--extrude", "N", "repeat each packed frame's edge N pixels outward",
         [&o](const std::string& v) { readNumber(v, o.extrude, 0, 64, "extrude"); }},
        {"--max-size", "N",
         "largest packed page, in pixels each way (default: 4096);\n"
         "more pages are NAME-0.png, NAME-1.png, ... each with its\n"
         "JSON, naming the others in meta.related_multi_packs;\n"
         "the JSON named by --json lists every page and frame",
         [&o](const std::string& v) { readNumber(v, o.maxSize, 1, 65536, "maximum size"); }},
        {"--repack", "",
         "pack the pages afresh for the tightest layout (by default\n"
         "a frame whose picture did not change keeps its page and\n"
         "place from the run before, by the outputs' record)",
         [&o](const std::string&) { o.repack = true; }},
        // Engine outputs: page shape, edges, and files for game engines.
        {"--power-of-two", "", "make every packed page's sides powers of two",
         [&o](const std::string&) { o.powerOfTwo = true; }},
        {"--no-alpha-bleed", "",
         "leave fully transparent pixels black on packed pages\n"
         "(by default they take the colour of their nearest\n"
         "opaque neighbour, so filtering never darkens an edge)",
         [&o](const std::string&) { o.alphaBleed = false; }},
        {"--phaser-multiatlas", "FILE",
         "write the JSON that Phaser's load.multiatlas reads,\n"
         "listing every page",
         [&o](const std::string& v) { o.phaserPath = v; }},
        {"--godot3", "FILE.tres", "write a SpriteFrames resource for Godot 3",
         [&o](const std::string& v) { readResourcePath(v, o.godot3Path, "--godot3"); }},
        {"--godot4", "FILE.tres", "write a SpriteFrames resource for Godot 4",
         [&o](const std::string& v) { readResourcePath(v, o.godot4Path, "--godot4"); }},
        {"--watch", "",
         "render, then render again what changed at every change of\n"
         "the items, the figure or the pack file, one line a build,\n"
         "until Ctrl+C",
         [&o](const std::string&) { o.watch = true; }},
        {"--strict", "",
         "fail a frame whose colour table cannot hold a colour of\n"
         "its colourway (by default it takes the nearest entry,\n"
         "with a warning naming the frames)",
         [&o](const std::string&) { o.strictColours = true; }},
        {"-j, --jobs", "N", "worker threads composing the items (default: one per core)",
         [&o](const std::string& v) { readNumber(v, o.jobs, 1, 1024, "jobs"); }},
        {"--shard", "K/N", "render the Kth of N stable parts of the items",
         [&o](const std::string& v) {
             // "2/5" has its slash at 1, which gives part 2 of 5. The test for a missing slash
             // must come first, as npos + 1 wraps to 0 and the whole text would be read as the
             // count. Parts count from 1: "1/1" is every item, while "0/2" and "3/2" are refused.
             const std::size_t slash = v.find('/');
             if (slash == std::string::npos || !parseInt(v.substr(0, slash), o.shardPart)
                 || !parseInt(v.substr(slash + 1), o.shardCount) || o.shardCount < 1 || o.shardPart < 1
                 || o.shardPart > o.shardCount)
                 fail("invalid shard '" + v + "': expected K/N with 1 <= K <= N");
         }},
        {"--keep-going", "",
         "when frames fail, write the outputs without them (their\n"
         "animations shortened, named on standard error) instead of\n"
         "writing nothing; the status is 1 all the same",
         [&o](const std::string&) { o.keepGoing = true; }},
    };
    // The order typed is kept, and it matters: finish takes the first as itemFolder.
    table.operand = [&o](const std::string& arg) { o.itemFolders.push_back(arg); };
    // Has to run once, after every option and operand was read, because its checks compare options
    // with each other and one of them fills in a default.
    table.finish = [&o, backgroundGiven] {
        // No item folder: the items of the pack of the current folder.
        if (!o.itemFolders.empty())
            o.itemFolder = o.itemFolders.front();
        // The atlas checks may still switch the background to transparent; the checks after them
        // only read the options.
        checkAtlasOptions(o, *backgroundGiven);
        checkEngineOptions(o);
        // GIFs alone need no sheet; what describes the sheet does.
        if (o.sheetPath.empty() && o.gifPath.empty() && o.gifFolder.empty())
            fail("missing --sheet OUT.png (or --gif, --gif-per-animation)");
        // A run for GIFs alone gets past the test above, so "--gif a.gif --json a.json" is stopped
        // here.
        if (o.sheetPath.empty() && (!o.jsonPath.empty() || !o.phaserPath.empty() || !o.godot3Path.empty()
                                    || !o.godot4Path.empty()))
            fail("--json, --phaser-multiatlas, --godot3 and --godot4 describe the sheet: add --sheet OUT.png");
        // Without --sheet the path is empty and has no ending to check, which a run for GIFs alone
        // is allowed.
        if (!o.sheetPath.empty() && !hasPngExtension(o.sheetPath))
            fail("the sheet '" + o.sheetPath + "' is written as PNG: its name must end in .png");
    };
    return table;
}

} // namespace zarvel::cli
