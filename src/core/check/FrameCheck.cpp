#include "core/check/FrameCheck.h"

#include "core/anchors/AnchorText.h"
#include "core/bmp/Bitmap.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/frame/Frame.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zarvel::core {

namespace {

// A frame's anchor values in one list; not known when the list or a value failed.
struct Anchors {
    bool known = false;
    int x = 0;
    int y = 0;
};

std::string sizeText(const Bitmap& bitmap)
{
    return std::to_string(bitmap.width()) + " x " + std::to_string(bitmap.height());
}

const char* axisName(Axis axis)
{
    return axis == Axis::X ? "X" : "Y";
}

// Drawn (non-white) pixels of a bitmap placed at left, top, and how many of them fall
// outside the preview. Within the preview as a whole, `drawn` is not counted (0).
struct Clipping {
    std::size_t drawn = 0;
    std::size_t outside = 0;
};

Clipping clipping(const Bitmap& bitmap, int left, int top)
{
    const long long l = left;
    const long long t = top;
    Clipping result;
    if (l >= 0 && t >= 0 && l + bitmap.width() <= kPreviewWidth && t + bitmap.height() <= kPreviewHeight)
        return result;
    std::vector<TColor> row(static_cast<std::size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        const bool rowOutside = t + y < 0 || t + y >= kPreviewHeight;
        bitmap.readRow(y, row.data());
        for (int x = 0; x < bitmap.width(); ++x) {
            if (row[std::size_t(x)] != clWhite) {
                ++result.drawn;
                if (rowOutside || l + x < 0 || l + x >= kPreviewWidth)
                    ++result.outside;
            }
        }
    }
    return result;
}

// Why a value text is refused, in words; "" when no simple reason is seen.
std::string refusalReason(const std::string& value)
{
    if (value.find('\t') != std::string::npos)
        return "a tab is not accepted, only blanks";
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return "a control character is not accepted";
    }
    if (holdsAnyLabel(value))
        return "only the labels \"CenterX:\" and \"CenterY:\", written exactly so, are removed";
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return "there is no number";
    if (value.back() == ' ')
        return "a blank after the number is not accepted";
    const anchortext::ValueSyntax parts = anchortext::valueSyntax(value);
    const bool hex = parts.hex();
    const std::size_t i = parts.digitsAt;
    if (i < value.size() && value.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", i) == std::string::npos)
        return "the number does not fit 32 bits";
    if (value.find_first_of(".,", first) != std::string::npos)
        return "only whole numbers are accepted";
    return "expected blanks, a sign, then decimal digits or hexadecimal ones after $ or 0x";
}

// What the labels of a value line say against the way it is read; "" when nothing. The
// reader removes both labels wherever they stand: one inside the number joins its parts,
// and a line labelled for the other axis is still read for this one.
std::string labelContradiction(std::string_view line, Axis axis, const std::string& key, int value)
{
    const std::string_view other = axis == Axis::X ? "CenterY:" : "CenterX:";
    std::string_view rest = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    if (rest.substr(0, 8) == "CenterX:" || rest.substr(0, 8) == "CenterY:")
        rest.remove_prefix(8);
    const std::string read = std::string(axisName(axis)) + " = " + std::to_string(value);
    if (rest.find("CenterX:") != std::string_view::npos || rest.find("CenterY:") != std::string_view::npos)
        return "a label inside the value of " + quotedText(key) + ": the labels of " + quotedText(line)
               + " are removed and " + read + " is used";
    if (line.find(other) != std::string_view::npos)
        return "the line read for " + std::string(axisName(axis)) + " of " + quotedText(key) + " is labelled "
               + quotedText(other) + "; " + read + " is used";
    return "";
}

// ": (x, y), ..." for the first black pixels, "and N more" for the rest.
std::string positionsText(const BlackPixels& black)
{
    std::string text;
    for (const PixelPoint& p : black.positions)
        text += (text.empty() ? ": (" : ", (") + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    if (black.count > black.positions.size())
        text += " and " + std::to_string(black.count - black.positions.size()) + " more";
    return text;
}

// Pixels that the bitmap's alpha channel marks transparent (alpha 0) but that the editor
// draws, as it ignores alpha and keys on white only: those not white once loaded (pure
// black has turned white by then). Counted only when the alpha channel is used: one that
// is 0 everywhere is how most 32-bit files say they have none. The alpha channel is the
// file's alpha mask, or, without one, the fourth byte of plain 32-bit pixels.
std::size_t alphaTransparentDrawn(const Bitmap& bitmap)
{
    const PixelFormat& format = bitmap.format();
    const int bytes = format.bitsPerPixel / 8;
    const std::uint32_t alpha = format.alphaMask != 0 ? format.alphaMask : bitmap.isPlain32() ? 0xFF000000u : 0;
    if (alpha == 0 || (bytes != 2 && bytes != 4))
        return 0;
    bool used = false;
    std::size_t drawn = 0;
    std::vector<TColor> row(static_cast<std::size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* line = bitmap.bits() + std::size_t(y) * bitmap.stride();
        bitmap.readRow(y, row.data());
        for (int x = 0; x < bitmap.width(); ++x) {
            std::uint32_t raw = 0;
            for (int k = bytes - 1; k >= 0; --k) // little-endian
                raw = raw << 8 | line[std::size_t(x) * std::size_t(bytes) + std::size_t(k)];
            if ((raw & alpha) != 0)
                used = true;
            else if (row[std::size_t(x)] != clWhite)
                ++drawn;
        }
    }
    return used ? drawn : 0;
}

// The colours a bitmap's pixels use, white left out, sorted; at most 4096 of them.
std::vector<TColor> usedColours(const Bitmap& bitmap)
{
    std::unordered_set<TColor> colours;
    std::vector<TColor> row(static_cast<std::size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height() && colours.size() < 4096; ++y) {
        bitmap.readRow(y, row.data());
        for (TColor c : row) {
            if (c != clWhite)
                colours.insert(c);
        }
    }
    std::vector<TColor> sorted(colours.begin(), colours.end());
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() > 4096)
        sorted.resize(4096);
    return sorted;
}

// Checks one frame: collects its findings in the order of the editor's switch.
class FrameChecker {
public:
    FrameChecker(const FrameCheckLists& lists, const std::string& fileName)
        : m_lists(lists), m_name(fileName) {}

    void add(const char* rule, const std::string& path, long long line, Severity severity, const std::string& message)
    {
        Finding finding(path, line, severity, message, rule);
        // A finding on the item's bitmap also points at the frame's block in the item list.
        if (m_itemKeyLine > 0 && path == m_lists.item().folder() + m_name) {
            finding.relatedPath = m_lists.item().path();
            finding.relatedLine = m_itemKeyLine;
        }
        m_findings.push_back(std::move(finding));
    }

    // The frame's anchors in one list, by the lookup rules; findings for what fails.
    Anchors anchorsIn(const CheckedList& sprites)
    {
        Anchors anchors;
        if (!sprites.isRead())
            return anchors;
        const std::string listPath = sprites.path();
        const std::string key = frameKey(m_name);
        const AnchorListLines& lines = sprites.lines();
        const AnchorKeyLines keyLines = lines.linesOf(m_name);
        if (keyLines.keyLine < 0) {
            add("missing-key", listPath, 0, Severity::Error,
                "no key " + quotedText(key) + " for " + escapeControls(m_name) + ": the frame would be placed at 0");
            const bool hiddenByMark = keyLines.nearMiss == 0 && lines.hasByteOrderMark();
            if (keyLines.nearMiss >= 0 && !hiddenByMark)
                add("near-miss-key", listPath, keyLines.nearMiss + 1, Severity::Warning,
                    quotedText(lines.line(keyLines.nearMiss)) + " matches the key " + quotedText(key) + " of "
                        + escapeControls(m_name) + " only when case or blanks are ignored");
            anchors.known = true; // placed at 0, as the editor does
            return anchors;
        }
        anchors.known = true;
        for (Axis axis : {Axis::X, Axis::Y}) {
            const long long valueLine = keyLines.keyLine + (axis == Axis::X ? 1 : 2);
            const bool pastEnd = valueLine >= lines.lineCount();
            int& value = axis == Axis::X ? anchors.x : anchors.y;
            try {
                value = sprites.list().valueAfterKeyLine(lines.lineEnd(keyLines.keyLine), axis);
            } catch (const Failure& failure) {
                std::string message = escapeControls(failure.what());
                if (pastEnd)
                    message += ": the list ends with line " + std::to_string(lines.lineCount()) + ", before the "
                               + axisName(axis) + " value of the key " + quotedText(key) + " on line "
                               + std::to_string(keyLines.keyLine + 1);
                else if (const std::string reason = refusalReason(anchortext::valueText(lines.line(valueLine))); !reason.empty())
                    message += ": " + reason;
                add(pastEnd ? "missing-value" : "value-refused", listPath, pastEnd ? keyLines.keyLine + 1 : valueLine + 1, Severity::Error, message);
                anchors.known = false;
                continue;
            }
            const std::string contradiction = labelContradiction(lines.line(valueLine), axis, key, value);
            if (!contradiction.empty())
                add("misleading-label", listPath, valueLine + 1, Severity::Warning, contradiction);
        }
        return anchors;
    }

    // Reads and places the item bitmap; findings for black pixels, pixels outside the
    // preview and a failure.
    void checkItem(const Anchors& anchors)
    {
        const std::string path = m_lists.item().folder() + m_name;
        int x = anchors.x;
        int y = anchors.y;
        try {
            BlackPixels black;
            black.positionsWanted = 5;
            m_item = readPlacedItem(path, x, y, black);
            if (m_item->isEmpty())
                add("empty-bitmap", path, 0, Severity::Warning, "empty bitmap (" + sizeText(*m_item) + "): the frame draws no item");
            if (black.count > 0)
                add("pure-black", path, 0, Severity::Warning,
                    countText(black.count, "pure black pixel") + " (000000)" + (black.count == 1 ? " turns" : " turn")
                        + " transparent when the editor loads the item"
                        + positionsText(black));
            if (const std::size_t hidden = alphaTransparentDrawn(*m_item))
                add("alpha-hidden", path, 0, Severity::Warning,
                    countText(hidden, "pixel") + (hidden == 1 ? " is" : " are")
                        + " transparent in the alpha channel but not white: the editor draws "
                        + (hidden == 1 ? "it" : "them"));
            if (anchors.known) {
                const Clipping clipped = clipping(*m_item, x, y);
                if (clipped.outside > 0 && clipped.outside == clipped.drawn)
                    add("no-item-in-preview", path, 0, Severity::Error,
                        "all " + countText(clipped.outside, "item pixel")
                            + " fall outside the 161 x 121 preview: the frame shows no item");
                else if (clipped.outside > 0)
                    add("off-preview", path, 0, Severity::Warning,
                        countText(clipped.outside, "item pixel") + " fall outside the 161 x 121 preview");
            }
        } catch (const Failure& failure) {
            add("bitmap-unreadable", path, 0, Severity::Error, escapeControls(failure.what()));
        }
    }

    // Reads and places the puppy bitmap of a variant; findings for pixels outside the
    // preview, an item larger than the puppy, and a failure.
    void checkPuppy(Variant variant, const Anchors& anchors)
    {
        const std::string path = m_lists.puppy(variant).folder() + m_name;
        try {
            const PlacedPuppy placed = readPlacedPuppy(path, anchors.x, anchors.y);
            const Bitmap& puppy = placed.bitmap;
            const int x = placed.x;
            const int y = placed.y;
            if (puppy.isEmpty())
                add("empty-bitmap", path, 0, Severity::Warning, "empty bitmap (" + sizeText(puppy) + "): the frame draws no puppy");
            if (anchors.known) {
                if (const std::size_t outside = clipping(puppy, x, y).outside)
                    add("puppy-off-preview", path, 0, Severity::Warning, countText(outside, "puppy pixel") + " fall outside the 161 x 121 preview");
            }
            if (m_item && !puppy.isEmpty() && (m_item->width() > puppy.width() || m_item->height() > puppy.height()))
                add("item-larger", m_lists.item().folder() + m_name, 0, Severity::Warning,
                    "the item (" + sizeText(*m_item) + ") is larger than its " + variantFolderName(variant) + " frame ("
                        + sizeText(puppy) + ")");
        } catch (const Failure& failure) {
            add("puppy-unreadable", path, 0, Severity::Error, "puppy frame of " + escapeControls(m_name) + ": " + escapeControls(failure.what()));
        }
    }

    std::vector<Finding> run(const std::vector<Variant>& variants)
    {
        if (m_lists.item().isRead())
            m_itemKeyLine = m_lists.item().lines().linesOf(m_name).keyLine + 1;
        const Anchors itemAnchors = anchorsIn(m_lists.item());
        std::vector<Anchors> puppyAnchors;
        for (Variant variant : variants)
            puppyAnchors.push_back(anchorsIn(m_lists.puppy(variant)));
        checkItem(itemAnchors);
        for (std::size_t v = 0; v < variants.size(); ++v)
            checkPuppy(variants[v], puppyAnchors[v]);
        return std::move(m_findings);
    }

    FrameFacts facts() const
    {
        FrameFacts facts;
        if (m_item) {
            facts.itemRead = true;
            facts.format = m_item->format();
            facts.width = m_item->width();
            facts.height = m_item->height();
            facts.colours = usedColours(*m_item);
        }
        return facts;
    }

private:
    const FrameCheckLists& m_lists;
    const std::string& m_name;
    std::optional<Bitmap> m_item;
    long long m_itemKeyLine = 0; // 1-based line of the frame's key in the item list, 0 for none
    std::vector<Finding> m_findings;
};

} // namespace

CheckedList::CheckedList(std::string folder)
    : m_folder(std::move(folder))
{
    try {
        m_list = AnchorList::read(m_folder);
    } catch (const Failure& failure) {
        m_failure = failure.what();
        return;
    }
    m_lines = std::make_unique<AnchorListLines>(*m_list);
}

CheckedList::CheckedList(std::string folder, AnchorList list)
    : m_folder(std::move(folder))
    , m_list(std::move(list))
    , m_lines(std::make_unique<AnchorListLines>(*m_list))
{
}

FrameCheckLists::FrameCheckLists(const std::string& itemFolder, const std::string& puppiesFolder)
    : m_item(itemFolder)
    , m_female(puppiesFolder + variantFolderName(Variant::Female) + "/")
    , m_male(puppiesFolder + variantFolderName(Variant::Male) + "/")
{
}

FrameCheckLists::FrameCheckLists(CheckedList item, CheckedList female, CheckedList male)
    : m_item(std::move(item))
    , m_female(std::move(female))
    , m_male(std::move(male))
{
}

std::vector<Finding> FrameCheckLists::listFindings() const
{
    std::vector<Finding> findings;
    for (const CheckedList* list : {&m_item, &m_female, &m_male}) {
        if (!list->isRead()) {
            findings.push_back({list->path(), 0, Severity::Error, escapeControls(list->failure()), "list-unreadable"});
            continue;
        }
        if (list->lines().hasByteOrderMark())
            findings.push_back({list->path(), 1, Severity::Warning,
                                "byte-order mark at the start of line 1: a key on that line never matches", "byte-order-mark"});
        const std::string_view text = list->list().text();
        if (text.size() < list->list().bytes().size()) {
            // The NUL byte stands on the last line read, or on a new one after its line end.
            const bool afterLineEnd = text.empty() || text.back() == '\n' || text.back() == '\r';
            findings.push_back({list->path(), list->lines().lineCount() + (afterLineEnd ? 1 : 0), Severity::Warning,
                                "a NUL byte ends the list here: the rest of the file is not read", "nul-byte"});
        }
    }
    return findings;
}

std::vector<Finding> checkFrame(const FrameCheckLists& lists, const std::string& fileName, Variant variant)
{
    return FrameChecker(lists, fileName).run({variant});
}

std::vector<Finding> duplicateKeys(const CheckedList& list, const std::string& fileName)
{
    std::vector<Finding> findings;
    if (!list.isRead())
        return findings;
    const AnchorKeyLines lines = list.lines().linesOf(fileName);
    for (long long duplicate : lines.duplicates)
        findings.push_back({list.path(), duplicate + 1, Severity::Warning,
                            "duplicate key " + quotedText(frameKey(fileName)) + ": the block on line "
                                + std::to_string(lines.keyLine + 1) + " is used", "duplicate-key"});
    return findings;
}

std::vector<Finding> checkFrame(const FrameCheckLists& lists, const std::string& fileName, FrameFacts* facts)
{
    FrameChecker checker(lists, fileName);
    std::vector<Finding> findings = checker.run({Variant::Female, Variant::Male});
    if (facts)
        *facts = checker.facts();
    return findings;
}

} // namespace zarvel::core
