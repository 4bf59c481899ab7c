#include "cli/Check.h"

#include "cli/Json.h"
#include "core/AnchorList.h"
#include "core/AnchorListCheck.h"
#include "core/Bitmap.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/Frame.h"
#include "core/PTools.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>

#include <sys/stat.h>

namespace zarvel::cli {

namespace {

using core::AnchorList;
using core::AnchorListLines;
using core::Bitmap;

// One folder of bitmaps with its anchor list, as the check sees it.
struct SpriteFolder {
    std::string folder; // as given, ending in '/'
    std::string label;  // "item", "puppy_f", "puppy_m"
    std::optional<AnchorList> list;
    std::unique_ptr<AnchorListLines> lines;
};

// A frame's anchor values in one list; missing when the list or a value failed.
struct Anchors {
    bool known = false;
    int x = 0;
    int y = 0;
};

class Checker {
public:
    explicit Checker(CheckReport& report) : m_report(report) {}

    void add(const std::string& path, long long line, Severity severity, const std::string& message)
    {
        m_report.findings.push_back({path, line, severity, message});
    }

    void openList(SpriteFolder& sprites)
    {
        try {
            sprites.list = AnchorList::read(sprites.folder);
        } catch (const core::Failure& failure) {
            add(sprites.folder + "liste.txt", 0, Severity::Error, failure.what());
            return;
        }
        sprites.lines = std::make_unique<AnchorListLines>(*sprites.list);
        if (sprites.lines->hasByteOrderMark())
            add(sprites.folder + "liste.txt", 1, Severity::Warning,
                "byte-order mark at the start of line 1: a key on that line never matches");
    }

    Anchors anchorsOf(const SpriteFolder& sprites, const std::string& name)
    {
        Anchors anchors;
        if (!sprites.list)
            return anchors;
        const std::string listPath = sprites.folder + "liste.txt";
        const std::string key = core::frameKey(name);
        const core::AnchorKeyLines lines = sprites.lines->linesOf(name);
        if (lines.keyLine < 0) {
            add(listPath, 0, Severity::Error,
                "no key \"" + key + "\" for " + name + ": the frame would be placed at 0");
            const bool hiddenByMark = lines.nearMiss == 0 && sprites.lines->hasByteOrderMark();
            if (lines.nearMiss >= 0 && !hiddenByMark)
                add(listPath, lines.nearMiss + 1, Severity::Warning,
                    "\"" + std::string(sprites.lines->line(lines.nearMiss)) + "\" matches the key \"" + key + "\" of "
                        + name + " only when case or blanks are ignored");
            anchors.known = true; // placed at 0, as the editor does
            return anchors;
        }
        for (long long duplicate : lines.duplicates)
            add(listPath, duplicate + 1, Severity::Warning,
                "duplicate key \"" + key + "\": the block on line " + std::to_string(lines.keyLine + 1) + " is used");
        anchors.known = true;
        for (core::Axis axis : {core::Axis::X, core::Axis::Y}) {
            const long long valueLine = lines.keyLine + (axis == core::Axis::X ? 1 : 2);
            try {
                (axis == core::Axis::X ? anchors.x : anchors.y) =
                    sprites.list->valueAfterKeyLine(sprites.lines->lineEnd(lines.keyLine), axis);
            } catch (const core::Failure& failure) {
                const bool pastEnd = sprites.lines->line(valueLine).data() == nullptr;
                add(listPath, pastEnd ? lines.keyLine + 1 : valueLine + 1, Severity::Error, failure.what());
                anchors.known = false;
            }
        }
        return anchors;
    }

private:
    CheckReport& m_report;
};

// Drawn (non-white) pixels of a bitmap placed at left, top that fall outside the preview.
std::size_t clippedPixels(const Bitmap& bitmap, int left, int top)
{
    const long long l = left;
    const long long t = top;
    if (l >= 0 && t >= 0 && l + bitmap.width() <= core::kPreviewWidth && t + bitmap.height() <= core::kPreviewHeight)
        return 0;
    std::vector<core::TColor> row(static_cast<std::size_t>(bitmap.width()));
    std::size_t count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        const bool rowOutside = t + y < 0 || t + y >= core::kPreviewHeight;
        bitmap.readRow(y, row.data());
        for (int x = 0; x < bitmap.width(); ++x) {
            if (row[std::size_t(x)] != core::clWhite && (rowOutside || l + x < 0 || l + x >= core::kPreviewWidth))
                ++count;
        }
    }
    return count;
}

std::string sizeText(const Bitmap& bitmap)
{
    return std::to_string(bitmap.width()) + " x " + std::to_string(bitmap.height());
}

std::string countText(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::set<std::string> bitmapNames(const std::string& folder)
{
    std::vector<std::string> files;
    core::FindFiles(folder, "*.bmp", files);
    std::set<std::string> names;
    for (const std::string& file : files)
        names.insert(core::namePart(file));
    return names;
}

} // namespace

int CheckReport::errors() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
}

int CheckReport::warnings() const
{
    return int(findings.size()) - errors();
}

CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder)
{
    CheckReport report;
    Checker checker(report);
    SpriteFolder item{core::WithBackslash(itemFolder), "item", {}, {}};
    struct stat info;
    const int err = ::stat(item.folder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (err != 0) {
        checker.add(itemFolder, 0, Severity::Error, "cannot read the item folder: " + core::systemErrorText(err));
        return report;
    }
    SpriteFolder puppies[2] = {{puppiesFolder + "puppy_f/", "puppy_f", {}, {}},
                               {puppiesFolder + "puppy_m/", "puppy_m", {}, {}}};

    std::vector<std::string> files;
    core::FindFiles(item.folder, "*.bmp", files);
    report.frames = int(files.size());
    if (files.empty()) {
        checker.add(item.folder, 0, Severity::Warning, "no bitmaps (*.bmp) in the item folder");
        return report;
    }
    checker.openList(item);
    for (SpriteFolder& puppy : puppies)
        checker.openList(puppy);

    for (const std::string& file : files) {
        const std::string name = core::namePart(file);
        const std::string itemPath = item.folder + name;
        const Anchors itemAnchors = checker.anchorsOf(item, name);
        Anchors puppyAnchors[2];
        for (int v = 0; v < 2; ++v)
            puppyAnchors[v] = checker.anchorsOf(puppies[v], name);

        std::optional<Bitmap> itemBitmap;
        int itemX = itemAnchors.x;
        int itemY = itemAnchors.y;
        try {
            std::size_t black = 0;
            itemBitmap = core::readPlacedItem(itemPath, itemX, itemY, &black);
            if (black > 0)
                checker.add(itemPath, 0, Severity::Warning,
                            countText(black, "pure black pixel") + " (000000) turn transparent when the editor loads the item");
            if (itemAnchors.known) {
                if (const std::size_t clipped = clippedPixels(*itemBitmap, itemX, itemY))
                    checker.add(itemPath, 0, Severity::Warning,
                                countText(clipped, "item pixel") + " fall outside the 161 x 121 preview");
            }
        } catch (const core::Failure& failure) {
            checker.add(itemPath, 0, Severity::Error, failure.what());
        }

        for (int v = 0; v < 2; ++v) {
            const std::string puppyPath = puppies[v].folder + name;
            int x = puppyAnchors[v].x;
            int y = puppyAnchors[v].y;
            try {
                const Bitmap puppy = core::readPlacedPuppy(puppyPath, x, y);
                if (puppyAnchors[v].known) {
                    if (const std::size_t clipped = clippedPixels(puppy, x, y))
                        checker.add(puppyPath, 0, Severity::Warning,
                                    countText(clipped, "puppy pixel") + " fall outside the 161 x 121 preview");
                }
                if (itemBitmap && (itemBitmap->width() > puppy.width() || itemBitmap->height() > puppy.height()))
                    checker.add(itemPath, 0, Severity::Warning,
                                "the item (" + sizeText(*itemBitmap) + ") is larger than its " + puppies[v].label
                                    + " frame (" + sizeText(puppy) + ")");
            } catch (const core::Failure& failure) {
                checker.add(puppyPath, 0, Severity::Error, "puppy frame of " + name + ": " + failure.what());
            }
        }
    }

    // Puppy frames of one variant without their counterpart in the other (frames of this
    // item are reported above already).
    std::set<std::string> itemNames;
    for (const std::string& file : files)
        itemNames.insert(core::namePart(file));
    const std::set<std::string> names[2] = {bitmapNames(puppies[0].folder), bitmapNames(puppies[1].folder)};
    for (int v = 0; v < 2; ++v) {
        for (const std::string& name : names[v]) {
            if (!names[1 - v].count(name) && !itemNames.count(name))
                checker.add(puppies[v].folder + name, 0, Severity::Warning,
                            "frame only in " + puppies[v].label + ", none in " + puppies[1 - v].label);
        }
    }
    return report;
}

std::string findingLine(const Finding& finding)
{
    std::string text = finding.path;
    if (finding.line > 0)
        text += ":" + std::to_string(finding.line);
    text += finding.severity == Severity::Error ? ": error: " : ": warning: ";
    return text + finding.message;
}

std::string summaryLine(const CheckReport& report)
{
    return countText(std::size_t(report.frames), "frame") + " checked: " + countText(std::size_t(report.errors()), "error")
           + ", " + countText(std::size_t(report.warnings()), "warning");
}

std::string reportJson(const CheckReport& report)
{
    std::string json = "{\n  \"frames\": " + std::to_string(report.frames) + ",\n  \"errors\": "
                       + std::to_string(report.errors()) + ",\n  \"warnings\": " + std::to_string(report.warnings())
                       + ",\n  \"findings\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const Finding& f = report.findings[i];
        json += i ? ",\n    " : "\n    ";
        json += "{\"path\": " + jsonString(f.path) + ", \"line\": " + (f.line > 0 ? std::to_string(f.line) : "null")
                + ", \"severity\": \"" + (f.severity == Severity::Error ? "error" : "warning")
                + "\", \"message\": " + jsonString(f.message) + "}";
    }
    json += report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

} // namespace zarvel::cli
