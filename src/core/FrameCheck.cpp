/*
 * Checks frames without the editor and collects what is wrong as findings. The three anchor lists
 * are read once into FrameCheckLists and shared by the checks of all frames; listFindings reports
 * trouble with a list as a whole, so the frame checks pass over an unread list in silence. For
 * each call of checkFrame a fresh FrameChecker looks up the anchors, then reads the item, then the
 * puppies. A failure becomes an Error finding and the remaining checks go on.
 */
#include "core/FrameCheck.h"

#include "core/Bitmap.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/Frame.h"

#include <utility>

namespace zarvel::core {

namespace {

// A frame's anchor values in one list; not known when the list or a value failed.
struct Anchors {
    // Also true for a missing key, since the frame then has a definite place at 0. When false, the
    // checks for pixels outside the preview are left out.
    bool known = false;
    int x = 0;
    int y = 0;
};

std::string countText(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string sizeText(const Bitmap& bitmap)
{
    return std::to_string(bitmap.width()) + " x " + std::to_string(bitmap.height());
}

// Drawn (non-white) pixels of a bitmap placed at left, top that fall outside the preview.
std::size_t clippedPixels(const Bitmap& bitmap, int left, int top)
{
    // Widened so that adding a width or height to an anchor near the limits of int cannot
    // overflow.
    const long long l = left;
    const long long t = top;
    // A bitmap that lies wholly inside needs no look at its pixels.
    if (l >= 0 && t >= 0 && l + bitmap.width() <= kPreviewWidth && t + bitmap.height() <= kPreviewHeight)
        return 0;
    std::vector<TColor> row(static_cast<std::size_t>(bitmap.width()));
    std::size_t count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        const bool rowOutside = t + y < 0 || t + y >= kPreviewHeight;
        bitmap.readRow(y, row.data());
        for (int x = 0; x < bitmap.width(); ++x) {
            // White is not drawn, so it cannot be cut off. In the 161 pixels of width, a bitmap 20
            // wide at left 150 loses its columns 11..19, as 150 + 11 = 161 is the first position
            // outside.
            if (row[std::size_t(x)] != clWhite && (rowOutside || l + x < 0 || l + x >= kPreviewWidth))
                ++count;
        }
    }
    return count;
}

// Checks one frame: collects its findings in the order of the editor's switch.
class FrameChecker {
public:
    // Keeps references, so the lists and the name have to outlive the checker.
    FrameChecker(const FrameCheckLists& lists, const std::string& fileName)
        : m_lists(lists), m_name(fileName) {}

    void add(const std::string& path, long long line, Severity severity, const std::string& message)
    {
        m_findings.push_back({path, line, severity, message});
    }

    // The frame's anchors in one list, by the lookup rules; findings for what fails.
    Anchors anchorsIn(const CheckedList& sprites)
    {
        Anchors anchors;
        // No finding here: listFindings reports an unread list once, instead of once for each
        // frame.
        if (!sprites.isRead())
            return anchors;
        const std::string listPath = sprites.path();
        const std::string key = frameKey(m_name);
        const AnchorListLines& lines = sprites.lines();
        const AnchorKeyLines keyLines = lines.linesOf(m_name);
        if (keyLines.keyLine < 0) {
            add(listPath, 0, Severity::Error, "no key \"" + key + "\" for " + m_name + ": the frame would be placed at 0");
            // A near miss on the first line of a list with a byte-order mark is put down to the
            // mark, which listFindings reports, so the warning about case or blanks is left out.
            const bool hiddenByMark = keyLines.nearMiss == 0 && lines.hasByteOrderMark();
            if (keyLines.nearMiss >= 0 && !hiddenByMark)
                add(listPath, keyLines.nearMiss + 1, Severity::Warning,
                    "\"" + std::string(lines.line(keyLines.nearMiss)) + "\" matches the key \"" + key + "\" of " + m_name
                        + " only when case or blanks are ignored");
            anchors.known = true; // placed at 0, as the editor does
            return anchors;
        }
        anchors.known = true;
        for (Axis axis : {Axis::X, Axis::Y}) {
            const long long valueLine = keyLines.keyLine + (axis == Axis::X ? 1 : 2);
            // Each axis has its own try, so a bad X does not hide a bad Y; one failure is enough
            // to make the anchors unknown.
            try {
                (axis == Axis::X ? anchors.x : anchors.y) =
                    sprites.list().valueAfterKeyLine(lines.lineEnd(keyLines.keyLine), axis);
            } catch (const Failure& failure) {
                // A line with null data is taken as lying past the end of the list. The finding
                // then points to the key's line, as there is no value line to name.
                const bool pastEnd = lines.line(valueLine).data() == nullptr;
                add(listPath, pastEnd ? keyLines.keyLine + 1 : valueLine + 1, Severity::Error, failure.what());
                anchors.known = false;
            }
        }
        return anchors;
    }

    // Reads and places the item bitmap; findings for black pixels, pixels outside the
    // preview and a failure.
    void checkItem(const Anchors& anchors)
    {
        const std::string path = m_lists.item().folder() + m_name;
        // Copies, because readPlacedItem replaces the anchor values with the left and top in the
        // preview.
        int x = anchors.x;
        int y = anchors.y;
        try {
            std::size_t black = 0;
            // Kept for the size comparison in checkPuppy. When the read throws, m_item stays empty
            // and that comparison is skipped.
            m_item = readPlacedItem(path, x, y, &black);
            if (black > 0)
                add(path, 0, Severity::Warning,
                    countText(black, "pure black pixel") + " (000000) turn transparent when the editor loads the item");
            // Without known anchors the position means nothing, but the black pixels above are
            // reported all the same.
            if (anchors.known) {
                if (const std::size_t clipped = clippedPixels(*m_item, x, y))
                    add(path, 0, Severity::Warning, countText(clipped, "item pixel") + " fall outside the 161 x 121 preview");
            }
        } catch (const Failure& failure) {
            add(path, 0, Severity::Error, failure.what());
        }
    }

    // Reads and places the puppy bitmap of a variant; findings for pixels outside the
    // preview, an item larger than the puppy, and a failure.
    void checkPuppy(Variant variant, const Anchors& anchors)
    {
        const std::string path = m_lists.puppy(variant).folder() + m_name;
        int x = anchors.x;
        int y = anchors.y;
        try {
            const Bitmap puppy = readPlacedPuppy(path, x, y);
            if (anchors.known) {
                if (const std::size_t clipped = clippedPixels(puppy, x, y))
                    add(path, 0, Severity::Warning, countText(clipped, "puppy pixel") + " fall outside the 161 x 121 preview");
            }
            // Needs just the sizes, so it runs with unknown anchors too. One larger dimension is
            // enough: an item of 60 x 40 is reported against a puppy of 50 x 50. The finding is
            // filed under the item's path.
            if (m_item && (m_item->width() > puppy.width() || m_item->height() > puppy.height()))
                add(m_lists.item().folder() + m_name, 0, Severity::Warning,
                    "the item (" + sizeText(*m_item) + ") is larger than its " + variantFolderName(variant) + " frame ("
                        + sizeText(puppy) + ")");
        } catch (const Failure& failure) {
            add(path, 0, Severity::Error, "puppy frame of " + m_name + ": " + failure.what());
        }
    }

    // The item has to come before the puppies, which are compared with it. Anchors of all lists
    // are looked up first, so list findings precede bitmap findings.
    std::vector<Finding> run(const std::vector<Variant>& variants)
    {
        const Anchors itemAnchors = anchorsIn(m_lists.item());
        std::vector<Anchors> puppyAnchors;
        for (Variant variant : variants)
            puppyAnchors.push_back(anchorsIn(m_lists.puppy(variant)));
        checkItem(itemAnchors);
        for (std::size_t v = 0; v < variants.size(); ++v)
            checkPuppy(variants[v], puppyAnchors[v]);
        // A member is not moved by a plain return, so the move saves a copy. It also takes the
        // findings out of the checker, which therefore serves for one run.
        return std::move(m_findings);
    }

private:
    const FrameCheckLists& m_lists;
    const std::string& m_name;
    std::optional<Bitmap> m_item;
    std::vector<Finding> m_findings;
};

} // namespace

const char* variantFolderName(Variant variant)
{
    return variant == Variant::Female ? "puppy_f" : "puppy_m";
}

// A list that cannot be read does not throw from here: the text is kept in m_failure and m_lines
// stays null, so users ask isRead() before they touch lines().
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

// Takes a list read elsewhere. Members are initialised in the order of their declaration, so
// m_list has to be declared ahead of m_lines, which is built from it.
CheckedList::CheckedList(std::string folder, AnchorList list)
    : m_folder(std::move(folder))
    , m_list(std::move(list))
    , m_lines(std::make_unique<AnchorListLines>(*m_list))
{
}

// Paths are joined as plain text, so puppiesFolder has to end in a slash: "data/" gives
// "data/puppy_f/". The item folder needs one as well, since the file name is appended to it
// directly.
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
        // The mark is looked for just in a list that was read, so a list yields at most one
        // finding here.
        if (!list->isRead())
            findings.push_back({list->path(), 0, Severity::Error, list->failure()});
        else if (list->lines().hasByteOrderMark())
            findings.push_back({list->path(), 1, Severity::Warning,
                                "byte-order mark at the start of line 1: a key on that line never matches"});
    }
    return findings;
}

// Looks at the item and this one variant; the other puppy list and its bitmaps play no part.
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
                            "duplicate key \"" + frameKey(fileName) + "\": the block on line "
                                + std::to_string(lines.keyLine + 1) + " is used"});
    return findings;
}

// Covers both variants in one run, so the item is read and reported once and then compared with
// the female and the male frame in turn.
std::vector<Finding> checkFrame(const FrameCheckLists& lists, const std::string& fileName)
{
    return FrameChecker(lists, fileName).run({Variant::Female, Variant::Male});
}

} // namespace zarvel::core
