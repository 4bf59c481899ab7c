#include "cli/Options.h"

#include "cli/ArgumentReader.h"
#include "cli/Frames.h"
#include "core/CheckRules.h"
#include "core/Failure.h"
#include "core/NewItem.h"
#include "core/PTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

namespace zarvel::cli {

namespace {

bool hasPngExtension(const std::string& path)
{
    const std::string name = core::namePart(path);
    if (name.size() <= 4 || name[name.size() - 4] != '.')
        return false;
    std::string extension = name.substr(name.size() - 3);
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "png";
}

} // namespace

bool parseInt(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

namespace {

void parseCheck(ArgumentReader& reader, CheckOptions& options)
{
    while (!reader.done()) {
        std::string arg = reader.next();
        const std::string name = ArgumentReader::nameOf(arg);
        if (name == "--puppies") {
            options.puppiesFolder = core::WithBackslash(reader.valueOf(arg));
            options.puppiesGiven = true;
        } else if (arg == "--json")
            options.json = true;
        else if (arg == "--strict")
            options.strict = true;
        else if (arg == "--verbose")
            options.verbose = true;
        // ---- Options of a pack's check (rules, policy, threads, parts, formats, git) ----
        else if (arg == "--rules")
            options.listRules = true;
        else if (name == "--error" || name == "--warn" || name == "--ignore") {
            const std::string rule = reader.valueOf(arg);
            if (!core::findCheckRule(rule))
                reader.fail("unknown rule '" + rule + "' (zarvel-cli check --rules lists them)");
            options.ruleLevels.emplace_back(rule, name == "--ignore" ? std::nullopt
                                                  : std::optional<core::Severity>(name == "--error" ? core::Severity::Error
                                                                                                    : core::Severity::Warning));
        } else if (name == "--jobs" || name == "-j") {
            const std::string value = reader.valueOf(arg);
            if (!parseInt(value, options.jobs) || options.jobs < 1 || options.jobs > 1024)
                reader.fail("invalid jobs '" + value + "': expected 1 to 1024 worker threads");
        } else if (name == "--shard") {
            const std::string value = reader.valueOf(arg);
            const std::size_t slash = value.find('/');
            if (slash == std::string::npos || !parseInt(value.substr(0, slash), options.shardPart)
                || !parseInt(value.substr(slash + 1), options.shardCount) || options.shardCount < 1
                || options.shardPart < 1 || options.shardPart > options.shardCount)
                reader.fail("invalid shard '" + value + "': expected K/N with 1 <= K <= N");
        } else if (name == "--format") {
            const std::string value = reader.valueOf(arg);
            if (value == "text")
                options.format = CheckFormat::Text;
            else if (value == "json")
                options.format = CheckFormat::Json;
            else if (value == "sarif")
                options.format = CheckFormat::Sarif;
            else if (value == "github")
                options.format = CheckFormat::Github;
            else
                reader.fail("invalid format '" + value + "': expected text, json, sarif or github");
        } else if (name == "--changed-since") {
            options.changedSince = reader.valueOf(arg);
            if (options.changedSince.empty() || options.changedSince[0] == '-')
                reader.fail("invalid commit '" + options.changedSince + "' for --changed-since");
        }
        // ---- end of the pack check's options ----
        else if (arg.size() > 1 && arg[0] == '-')
            reader.fail("unknown option '" + arg + "'");
        else
            options.paths.push_back(arg);
    }
    if (options.json)
        options.format = CheckFormat::Json;
    if (!options.paths.empty())
        options.itemFolder = options.paths.front();
}

} // namespace

void parseRows(ArgumentReader& reader, const std::string& text, int& firstRow, int& lastRow)
{
    const std::size_t dots = text.find("..");
    const std::string from = dots == std::string::npos ? text : text.substr(0, dots);
    const std::string to = dots == std::string::npos ? text : text.substr(dots + 2);
    int first = 1;
    int last = 0;
    if ((!from.empty() && !parseInt(from, first)) || (!to.empty() && !parseInt(to, last)) || first < 1
        || (!to.empty() && last < first) || (from.empty() && to.empty()))
        reader.fail("invalid rows '" + text + "': expected FROM..TO, counted from 1");
    firstRow = first;
    lastRow = to.empty() ? 0 : last;
}

namespace {

// "MS", "NAME=MS" or a list of them separated by commas: the plain number for every
// animation, NAME=MS for the animation NAME.
void parseDelays(ArgumentReader& reader, const std::string& text, RenderOptions& options)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        const std::size_t equals = part.find('=');
        const std::string animation = equals == std::string::npos ? std::string() : part.substr(0, equals);
        const std::string value = equals == std::string::npos ? part : part.substr(equals + 1);
        int ms = 0;
        if ((equals != std::string::npos && animation.empty()) || !parseInt(value, ms) || ms < 50 || ms > 500)
            reader.fail("invalid delay '" + part + "': expected 50 to 500 milliseconds, or NAME=MS for the "
                        "animation NAME");
        if (animation.empty())
            options.delayMs = ms;
        else
            options.animationDelays[animation] = ms;
        start = comma + 1;
    }
}

// The options of layers, several items and packed pages; false when `name` is none of them.
bool parseAtlasOption(ArgumentReader& reader, const std::string& name, std::string& arg, RenderOptions& options)
{
    const auto number = [&](int& value, int least, int most, const char* what) {
        const std::string v = reader.valueOf(arg);
        if (!parseInt(v, value) || value < least || value > most)
            reader.fail("invalid " + std::string(what) + " '" + v + "': expected " + std::to_string(least) + " to "
                        + std::to_string(most));
    };
    if (name == "--layer") {
        const std::string v = reader.valueOf(arg);
        if (v == "item")
            options.layer = core::Layer::Item;
        else if (v == "puppy")
            options.layer = core::Layer::Puppy;
        else if (v == "both")
            options.layer = core::Layer::Both;
        else
            reader.fail("invalid layer '" + v + "': expected item, puppy or both");
    } else if (name == "--prefix") {
        options.prefix = reader.valueOf(arg);
        if (options.prefix.empty())
            reader.fail("an empty --prefix");
    } else if (arg == "--trim") {
        options.trim = true;
    } else if (arg == "--pack") {
        options.pack = true;
    } else if (name == "--padding") {
        number(options.padding, 0, 64, "padding");
    } else if (name == "--extrude") {
        number(options.extrude, 0, 64, "extrude");
    } else if (name == "--max-size") {
        number(options.maxSize, 1, 65536, "maximum size");
    } else if (name == "--gif-per-animation") {
        options.gifFolder = core::WithBackslash(reader.valueOf(arg));
    } else {
        return false;
    }
    return true;
}

// `backgroundGiven`: --background was on the command line; a layer alone is transparent otherwise.
void checkAtlasOptions(ArgumentReader& reader, RenderOptions& options, bool backgroundGiven)
{
    if (options.layer != core::Layer::Both && !backgroundGiven)
        options.transparent = true;
    if (options.itemFolders.size() > 1) {
        if (!options.prefix.empty())
            reader.fail("--prefix names the keys of one item: with several, each item's keys start with its "
                        "folder's name");
        std::map<std::string, std::string> named;
        for (const std::string& folder : options.itemFolders) {
            const auto found = named.emplace(folderName(folder), folder);
            if (!found.second)
                reader.fail("the item folders '" + found.first->second + "' and '" + folder
                            + "' have the same name, which their keys would start with");
        }
    }
    if (options.trim && !options.transparent)
        reader.fail("--trim keeps each frame's non-transparent bounds: it needs --background transparent");
    if ((options.padding > 0 || options.extrude > 0) && !options.packs())
        reader.fail("--padding and --extrude space packed frames: add --pack or --trim");
}

void parseRender(ArgumentReader& reader, RenderOptions& options)
{
    bool backgroundGiven = false;
    while (!reader.done()) {
        std::string arg = reader.next();
        const std::string name = ArgumentReader::nameOf(arg);
        if (name == "--puppies") {
            options.puppiesFolder = core::WithBackslash(reader.valueOf(arg));
        } else if (name == "--variant") {
            const std::string v = reader.valueOf(arg);
            if (v == "f" || v == "m")
                options.variants = {v[0]};
            else if (v == "both")
                options.variants = {'f', 'm'};
            else
                reader.fail("invalid variant '" + v + "': expected f, m or both");
        } else if (name == "--background") {
            const std::string v = reader.valueOf(arg);
            backgroundGiven = true;
            options.transparent = v == "transparent";
            if (v == "white" || v == "transparent")
                options.background = core::clWhite;
            else if (v == "black")
                options.background = core::clBlack;
            else if (v == "blue")
                options.background = core::clBlue;
            else if (!parseHexColor(v, options.background))
                reader.fail("invalid background '" + v + "': expected white, black, blue, RRGGBB or transparent");
        } else if (name == "--tint") {
            const std::string v = reader.valueOf(arg);
            if (!parseHexColor(v, options.tint))
                reader.fail("invalid tint '" + v + "': expected RRGGBB");
        } else if (name == "--rows") {
            parseRows(reader, reader.valueOf(arg), options.firstRow, options.lastRow);
        } else if (name == "--scale") {
            const std::string v = reader.valueOf(arg);
            if (!parseInt(v, options.scale) || options.scale < 1 || options.scale > 16)
                reader.fail("invalid scale '" + v + "': expected 1 to 16");
        } else if (name == "--columns") {
            const std::string v = reader.valueOf(arg);
            if (!parseInt(v, options.columns) || options.columns < 1)
                reader.fail("invalid columns '" + v + "': expected a number of frames from 1");
        } else if (name == "--frame-names") {
            const std::string v = reader.valueOf(arg);
            if (v == "path")
                options.frameNames = FrameNames::Path;
            else if (v == "index")
                options.frameNames = FrameNames::Index;
            else
                reader.fail("invalid frame names '" + v + "': expected path or index");
        } else if (name == "--delay") {
            parseDelays(reader, reader.valueOf(arg), options);
        } else if (parseAtlasOption(reader, name, arg, options)) {
            // read
        } else if (arg == "--keep-going") {
            options.keepGoing = true;
        } else if (name == "--sheet") {
            options.sheetPath = reader.valueOf(arg);
        } else if (name == "--json") {
            options.jsonPath = reader.valueOf(arg);
        } else if (name == "--gif") {
            options.gifPath = reader.valueOf(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            reader.fail("unknown option '" + arg + "'");
        } else {
            options.itemFolders.push_back(arg);
        }
    }
    if (options.itemFolders.empty())
        reader.fail("missing ITEMFOLDER");
    options.itemFolder = options.itemFolders.front();
    checkAtlasOptions(reader, options, backgroundGiven);
    if (options.sheetPath.empty())
        reader.fail("missing --sheet OUT.png");
    if (!hasPngExtension(options.sheetPath))
        reader.fail("the sheet '" + options.sheetPath + "' is written as PNG: its name must end in .png");
}

// "WxH" of two numbers from 1 to 65535.
bool parseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find_first_of("xX");
    return x != std::string::npos && parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height)
        && width >= 1 && height >= 1 && width <= 65535 && height <= 65535;
}

void parseNew(ArgumentReader& reader, core::NewItemRequest& options)
{
    while (!reader.done()) {
        std::string arg = reader.next();
        const std::string name = ArgumentReader::nameOf(arg);
        if (name == "--puppies") {
            options.puppiesFolder = core::WithBackslash(reader.valueOf(arg));
        } else if (name == "--like") {
            options.likeFolder = core::WithBackslash(reader.valueOf(arg));
        } else if (name == "--size") {
            const std::string v = reader.valueOf(arg);
            if (!parseSize(v, options.width, options.height))
                reader.fail("invalid size '" + v + "': expected WxH, each 1 to " + std::to_string(core::kNewItemMaxSide));
            try {
                core::checkNewItemSize(options.width, options.height);
            } catch (const core::Failure& failure) {
                reader.fail(failure.what());
            }
        } else if (name == "--format") {
            const std::string v = reader.valueOf(arg);
            if (v != "8" && v != "24")
                reader.fail("invalid format '" + v + "': expected 8 or 24 bits per pixel");
            options.bitsPerPixel = v == "8" ? 8 : 24;
        } else if (arg.size() > 1 && arg[0] == '-') {
            reader.fail("unknown option '" + arg + "'");
        } else if (options.folder.empty()) {
            options.folder = core::WithBackslash(arg);
        } else {
            reader.fail("one folder only: '" + arg + "'");
        }
    }
    if (options.folder.empty())
        reader.fail("missing FOLDER");
}

void parseExport(ArgumentReader& reader, ExportOptions& options)
{
    std::vector<std::string> operands;
    while (!reader.done()) {
        std::string arg = reader.next();
        const std::string name = ArgumentReader::nameOf(arg);
        if (name == "--rows")
            parseRows(reader, reader.valueOf(arg), options.firstRow, options.lastRow);
        else if (arg == "--force")
            options.force = true;
        else if (arg.size() > 1 && arg[0] == '-')
            reader.fail("unknown option '" + arg + "'");
        else
            operands.push_back(arg);
    }
    if (operands.size() != 2)
        reader.fail(operands.size() < 2 ? "expected ITEMFOLDER and OUTDIR" : "one item folder and one OUTDIR only");
    options.itemFolder = operands[0];
    options.outFolder = operands[1];
}

void parseImport(ArgumentReader& reader, ImportOptions& options)
{
    while (!reader.done()) {
        std::string arg = reader.next();
        if (arg == "--strict")
            options.strict = true;
        else if (arg.size() > 1 && arg[0] == '-')
            reader.fail("unknown option '" + arg + "'");
        else if (options.itemFolder.empty())
            options.itemFolder = arg;
        else if (!hasPngExtension(arg))
            reader.fail("'" + arg + "' is no PNG file: its name must end in .png");
        else
            options.files.push_back(arg);
    }
    if (options.files.empty())
        reader.fail(options.itemFolder.empty() ? "missing ITEMFOLDER" : "missing FILE.png");
}

bool wantsHelp(const std::vector<std::string>& args)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h")
            return true;
    }
    return false;
}

} // namespace

std::string folderName(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return core::namePart(path);
}

bool parseHexColor(const std::string& text, core::TColor& color)
{
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        value = value * 16 + unsigned(d);
    }
    color = core::rgb(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
    return true;
}

Invocation parseArguments(const std::vector<std::string>& args, const std::string& programFolder)
{
    Invocation invocation;
    if (args.empty())
        throw UsageError("", "missing command");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") {
        invocation.command = Command::Help;
        return invocation;
    }
    if (first == "--version") {
        invocation.command = Command::Version;
        return invocation;
    }
    if (first != "check" && first != "render" && first != "new" && first != "export" && first != "import"
        && first != "frames")
        throw UsageError("", first.rfind("-", 0) == 0 ? "unknown option '" + first + "'"
                                                      : "unknown command '" + first + "'");
    if (wantsHelp(args)) {
        invocation.command = Command::CommandHelp;
        invocation.commandName = first;
        return invocation;
    }
    ArgumentReader reader(args, first);
    if (first == "check") {
        invocation.command = Command::Check;
        invocation.check.puppiesFolder = programFolder;
        parseCheck(reader, invocation.check);
    } else if (first == "render") {
        invocation.command = Command::Render;
        invocation.render.puppiesFolder = programFolder;
        parseRender(reader, invocation.render);
    } else if (first == "export") {
        invocation.command = Command::Export;
        parseExport(reader, invocation.exportPng);
    } else if (first == "import") {
        invocation.command = Command::Import;
        parseImport(reader, invocation.importPng);
    } else if (first == "frames") {
        invocation.command = Command::Frames;
        invocation.frames.puppiesFolder = programFolder;
        parseFrames(reader, invocation.frames);
    } else {
        invocation.command = Command::New;
        invocation.start.puppiesFolder = programFolder;
        parseNew(reader, invocation.start);
    }
    return invocation;
}

} // namespace zarvel::cli
