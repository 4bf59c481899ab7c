#include "cli/Options.h"

#include "cli/ArgumentReader.h"
#include "cli/Frames.h"

#include "core/PTools.h"

#include <cerrno>
#include <cstdlib>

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
        if (name == "--puppies")
            options.puppiesFolder = core::WithBackslash(reader.valueOf(arg));
        else if (arg == "--json")
            options.json = true;
        else if (arg == "--strict")
            options.strict = true;
        else if (arg == "--verbose")
            options.verbose = true;
        else if (arg.size() > 1 && arg[0] == '-')
            reader.fail("unknown option '" + arg + "'");
        else if (options.itemFolder.empty())
            options.itemFolder = arg;
        else
            reader.fail("one item folder only: '" + arg + "'");
    }
    if (options.itemFolder.empty())
        reader.fail("missing ITEMFOLDER");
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

void parseRender(ArgumentReader& reader, RenderOptions& options)
{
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
            const std::string v = reader.valueOf(arg);
            if (!parseInt(v, options.delayMs) || options.delayMs < 50 || options.delayMs > 500)
                reader.fail("invalid delay '" + v + "': expected 50 to 500 milliseconds");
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
        } else if (options.itemFolder.empty()) {
            options.itemFolder = arg;
        } else {
            reader.fail("one item folder only: '" + arg + "'");
        }
    }
    if (options.itemFolder.empty())
        reader.fail("missing ITEMFOLDER");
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
                reader.fail("invalid size '" + v + "': expected WxH, each 1 to 65535");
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
