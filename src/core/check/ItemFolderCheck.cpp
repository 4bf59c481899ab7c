#include "core/check/ItemFolderCheck.h"

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListCheck.h"
#include "core/anchors/AnchorText.h"
#include "core/files/Failure.h"
#include "core/check/FrameCheck.h"
#include "core/files/PTools.h"
#include "core/check/PlacementJumps.h"
#include "core/check/VariantsDisagree.h"
#include "core/files/StagingJournal.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

namespace zarvel::core {

namespace {


void append(std::vector<Finding>& findings, std::vector<Finding> more)
{
    findings.insert(findings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// What an entry that is no regular file is, in words; "" for a regular file (also through
// a link) or an entry that has gone.
std::string entryKind(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return "";
        if (S_ISDIR(info.st_mode))
            return "a folder";
        if (S_ISFIFO(info.st_mode))
            return "a FIFO";
        if (S_ISSOCK(info.st_mode))
            return "a socket";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return "a device";
        return "not a regular file";
    }
    const int err = errno;
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0)
        return "";
    if (S_ISLNK(link.st_mode) && err == ELOOP)
        return "a symbolic link that loops";
    if (S_ISLNK(link.st_mode) && err == ENOENT)
        return "a dangling symbolic link";
    return "unreadable (" + systemErrorText(err) + ")";
}

// Entries matching "*.bmp" that the editor leaves out of its list because they are no
// regular files, in the list's order.
void addNonRegularEntries(std::vector<Finding>& findings, const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::pair<std::string, std::string>> entries; // name, kind
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (entry->d_type == DT_REG || name == "." || name == ".." || !matchesMask(name, "*.bmp"))
            continue;
        std::string kind = entryKind(folder + name);
        if (!kind.empty())
            entries.emplace_back(name, std::move(kind));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    for (const auto& [name, kind] : entries)
        findings.push_back({folder + name, 0, Severity::Warning, kind + ", not a bitmap file: the editor does not list it", "not-a-file"});
}

// Bitmaps whose names give one key: a single block of the list places them all.
void addSharedKeys(std::vector<Finding>& findings, const std::string& folder, const std::vector<std::string>& names)
{
    std::unordered_map<std::string, const std::string*> firstOfKey;
    for (const std::string& name : names) {
        const auto [first, isNew] = firstOfKey.emplace(frameKey(name), &name);
        if (!isNew)
            findings.push_back({folder + name, 0, Severity::Warning,
                                "shares the anchor-list key " + quotedText(first->first) + " with "
                                    + escapeControls(*first->second) + ": one block places both frames", "shared-key"});
    }
}

// The keys of a list's blocks that no bitmap uses, and later blocks of the frames' keys.
// A block's key line is a line with text and no label, followed by a labelled line; the
// two lines after it are its values. `frameNames`: the item's frames; `knownKeys`: keys
// that are no finding here (those of the list folder's bitmaps, and for a puppy list
// the item's, whose missing puppy bitmaps their frames report); `otherKeys`: for the item
// list, the puppies' keys (name by key), which make a key without an item bitmap a frame
// the editor does not list.
void addListKeys(std::vector<Finding>& findings, const CheckedList& list, const std::vector<std::string>& frameNames,
                 const std::unordered_set<std::string>& knownKeys,
                 const std::unordered_map<std::string, std::string>* otherKeys, const std::string& folderLabel)
{
    if (!list.isRead())
        return;
    const AnchorListLines& lines = list.lines();
    std::map<long long, std::pair<const char*, std::string>> messages; // by line, so that they follow the list
    std::unordered_set<long long> nearMisses;  // reported with their frames already
    for (const std::string& name : frameNames) {
        const AnchorKeyLines keyLines = lines.linesOf(name);
        for (const Finding& duplicate : duplicateKeys(list, name))
            messages[duplicate.line - 1] = {"duplicate-key", duplicate.message};
        if (keyLines.nearMiss >= 0)
            nearMisses.insert(keyLines.nearMiss);
    }
    for (long long i = lines.hasByteOrderMark() ? 1 : 0; i + 1 < lines.lineCount(); ++i) {
        const std::string_view line = lines.line(i);
        const std::string key(anchortext::trimmed(line));
        if (key.empty() || holdsAnyLabel(line) || !holdsAnyLabel(lines.line(i + 1)))
            continue;
        const long long keyLine = i;
        i += 2; // its value lines
        if (knownKeys.count(key) || nearMisses.count(keyLine))
            continue;
        // A key of a figure's frame without an item bitmap is that frame's missing-frame.
        if (otherKeys && otherKeys->count(key))
            continue;
        messages.emplace(keyLine, std::make_pair("unused-key", "the key " + quotedText(key) + " matches no bitmap" + folderLabel));
    }
    for (auto& [line, message] : messages)
        findings.push_back({list.path(), line + 1, Severity::Warning, std::move(message.second), message.first});
}

// An item frame the figure has no frame of: one finding on the item's bitmap in place of
// those of the puppy lists and bitmaps, which only repeat that the figure lacks it.
std::vector<Finding> asExtraFrame(std::vector<Finding> frame, const FrameCheckLists& lists, const std::string& name)
{
    const std::string itemFolder = lists.item().folder();
    frame.erase(std::remove_if(frame.begin(), frame.end(),
                               [&](const Finding& f) { return f.path.rfind(itemFolder, 0) != 0 || f.path.find('/', itemFolder.size()) != std::string::npos; }),
                frame.end());
    Finding extra(itemFolder + name, 0, Severity::Error,
                  "extra frame: the figure has no frame " + escapeControls(name)
                      + " in puppy_f or puppy_m, so the editor cannot compose it",
                  "extra-frame");
    if (lists.item().isRead()) {
        const long long keyLine = lists.item().lines().linesOf(name).keyLine;
        if (keyLine >= 0) {
            extra.relatedPath = lists.item().path();
            extra.relatedLine = keyLine + 1;
        }
    }
    frame.insert(frame.begin(), std::move(extra));
    return frame;
}

// Frames whose storage does not fit the item: a colour table that cannot hold colours the
// item's other frames use (painting or copying into the frame changes them), or a size other
// than that of most of the item's frames.
void addFormatMismatches(std::vector<Finding>& findings, const FrameCheckLists& lists,
                         const std::vector<std::string>& names, const std::vector<FrameFacts>& facts)
{
    std::size_t read = 0;
    std::map<std::pair<int, int>, std::size_t> sizes;
    for (const FrameFacts& f : facts) {
        if (f.itemRead) {
            ++read;
            ++sizes[{f.width, f.height}];
        }
    }
    if (read < 2)
        return;
    const auto commonSize = std::max_element(sizes.begin(), sizes.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
    const bool sizeAgreed = commonSize->second * 2 > read;
    // The item's colours: those of more than one frame (of the other frame, in an item of two),
    // so that a frame's own odd colour does not make the other frames' tables lacking.
    std::map<TColor, std::size_t> framesUsing;
    for (const FrameFacts& f : facts) {
        for (TColor c : f.colours)
            ++framesUsing[c];
    }
    const std::size_t shared = std::min<std::size_t>(2, read - 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FrameFacts& f = facts[i];
        if (!f.itemRead)
            continue;
        std::string what;
        if (!f.format.palette.empty()) {
            const std::set<TColor> table(f.format.palette.begin(), f.format.palette.end());
            std::set<TColor> lacking;
            const std::set<TColor> own(f.colours.begin(), f.colours.end());
            for (const auto& [c, count] : framesUsing) {
                if (count - (own.count(c) ? 1 : 0) >= shared && !table.count(c))
                    lacking.insert(c);
            }
            if (!lacking.empty()) {
                char hex[8];
                const TColor c = *lacking.begin();
                std::snprintf(hex, sizeof hex, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                what = std::to_string(f.format.bitsPerPixel) + "-bit with a table of "
                       + countText(f.format.palette.size(), "colour") + " that lacks "
                       + countText(lacking.size(), "colour") + " the item's other frames use (" + hex
                       + (lacking.size() > 1 ? ", ...)" : ")");
            }
        }
        if (sizeAgreed && std::make_pair(f.width, f.height) != commonSize->first)
            what += (what.empty() ? "" : "; ") + std::to_string(f.width) + " x " + std::to_string(f.height)
                    + " where most of the item's frames are " + std::to_string(commonSize->first.first) + " x "
                    + std::to_string(commonSize->first.second);
        if (!what.empty())
            findings.push_back({lists.item().folder() + names[i], 0, Severity::Warning, "format mismatch: " + what,
                                "format-mismatch"});
    }
}

// The keys of bitmaps, each with the first name giving it.
std::unordered_map<std::string, std::string> keysOf(const std::vector<std::string>& names)
{
    std::unordered_map<std::string, std::string> keys;
    for (const std::string& name : names)
        keys.emplace(frameKey(name), name);
    return keys;
}

std::unordered_set<std::string> keySet(std::initializer_list<const std::unordered_map<std::string, std::string>*> maps)
{
    std::unordered_set<std::string> keys;
    for (const auto* map : maps) {
        for (const auto& entry : *map)
            keys.insert(entry.first);
    }
    return keys;
}

// Puppy frames the item has none for: one warning that counts them, a note naming each
// (at the first variant's bitmap), and a warning for each that only one variant has.
void addPuppyFrames(std::vector<Finding>& findings, const FrameCheckLists& lists,
                    const std::vector<std::string>& itemNames, const std::vector<std::string> (&names)[2])
{
    const Variant variants[2] = {Variant::Female, Variant::Male};
    const std::unordered_set<std::string> sets[2] = {{names[0].begin(), names[0].end()},
                                                     {names[1].begin(), names[1].end()}};
    const std::unordered_set<std::string> items(itemNames.begin(), itemNames.end());

    for (int v = 0; v < 2; ++v) {
        for (const std::string& name : names[v]) {
            if (!sets[1 - v].count(name) && !items.count(name))
                findings.push_back({lists.puppy(variants[v]).folder() + name, 0, Severity::Warning,
                                    std::string("frame only in ") + variantFolderName(variants[v]) + ", none in "
                                        + variantFolderName(variants[1 - v]), "one-variant"});
        }
    }

    std::vector<std::string> missing;
    for (int v = 0; v < 2; ++v) {
        for (const std::string& name : names[v]) {
            if (!items.count(name) && (v == 0 || !sets[0].count(name)))
                missing.push_back(name);
        }
    }
    if (missing.empty())
        return;
    std::sort(missing.begin(), missing.end(), naturalLess);
    // Each on the item's list: at the frame's block when it has one, else on the list as a whole.
    const CheckedList& list = lists.item();
    for (const std::string& name : missing) {
        const long long keyLine = list.isRead() ? list.lines().linesOf(name).keyLine : -1;
        const std::string female = variantFolderName(Variant::Female);
        const std::string male = variantFolderName(Variant::Male);
        const std::string where = sets[0].count(name) && sets[1].count(name) ? female + " and " + male
                                  : sets[0].count(name)                       ? female
                                                                              : male;
        findings.push_back({list.path(), keyLine + 1, Severity::Error,
                            "missing frame " + escapeControls(name) + ": the figure has it in " + where
                                + ", the item has no bitmap for it"
                                + (keyLine >= 0 ? std::string(" (this block places none)") : std::string()),
                            "missing-frame"});
    }
}

// The journals and temporary files the staging of files left in the folder: of a run
// still going, or of a write that was killed or could not be put right.
void addStagingLeftovers(std::vector<Finding>& findings, const std::string& folder)
{
    const StagingLeftovers leftovers = stagingLeftoversIn(folder);
    for (const std::string& name : leftovers.journals)
        findings.push_back({folder + name, 0, Severity::Warning,
                            "journal of an unfinished write of several files: a program is still writing them, "
                            "or they could not be put right",
                            "leftover"});
    for (const std::string& name : leftovers.temporaries)
        findings.push_back({folder + name, 0, Severity::Warning,
                            "temporary file left by a write that was stopped; the next write of its file removes it",
                            "leftover"});
}

} // namespace

ItemFolderCheck checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder)
{
    ItemFolderCheck report;
    const std::string folder = WithBackslash(itemFolder);
    struct stat info;
    const int err = ::stat(folder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (err != 0) {
        report.findings.push_back({itemFolder, 0, Severity::Error, "cannot read the item folder: " + systemErrorText(err),
                                   "folder-unreadable"});
        return report;
    }

    const std::vector<std::string> names = bitmapNamesIn(folder);
    report.frames = int(names.size());
    if (names.empty()) {
        addNonRegularEntries(report.findings, folder);
        addStagingLeftovers(report.findings, folder);
        report.findings.push_back({folder + "liste.txt", 0, Severity::Warning, "no bitmaps (*.bmp) in the item folder",
                                   "no-bitmaps"});
        return report;
    }

    const FrameCheckLists lists(folder, puppiesFolder);
    report.findings = lists.listFindings();
    addNonRegularEntries(report.findings, folder);
    addStagingLeftovers(report.findings, folder);
    addSharedKeys(report.findings, folder, names);

    const CheckedList& female = lists.puppy(Variant::Female);
    const CheckedList& male = lists.puppy(Variant::Male);
    const std::vector<std::string> puppyNames[2] = {bitmapNamesIn(female.folder()), bitmapNamesIn(male.folder())};
    const std::unordered_set<std::string> figureFrames = [&] {
        std::unordered_set<std::string> frames(puppyNames[0].begin(), puppyNames[0].end());
        frames.insert(puppyNames[1].begin(), puppyNames[1].end());
        return frames;
    }();
    // A figure without frames (a wrong puppies folder) makes no frame an extra one: its
    // lists' failures say what is wrong.
    const bool figureHasFrames = !figureFrames.empty();
    std::vector<FrameFacts> facts(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<Finding> frame = checkFrame(lists, names[i], &facts[i]);
        if (figureHasFrames && !figureFrames.count(names[i]))
            frame = asExtraFrame(std::move(frame), lists, names[i]);
        append(report.findings, std::move(frame));
    }
    addFormatMismatches(report.findings, lists, names, facts);
    if (figureHasFrames) {
        const std::vector<AnimationFit> fits = fitAnimations(lists.item(), puppiesFolder, names);
        append(report.findings, placementJumps(lists.item(), fits));
        append(report.findings, variantsDisagree(lists.item(), fits));
    }
    const auto itemKeys = keysOf(names);
    const auto femaleKeys = keysOf(puppyNames[0]);
    const auto maleKeys = keysOf(puppyNames[1]);
    auto anyPuppyKeys = femaleKeys;
    anyPuppyKeys.insert(maleKeys.begin(), maleKeys.end());
    addListKeys(report.findings, lists.item(), names, keySet({&itemKeys}), &anyPuppyKeys, "");
    addListKeys(report.findings, female, names, keySet({&femaleKeys, &itemKeys}), nullptr, std::string(" in ") + variantFolderName(Variant::Female));
    addListKeys(report.findings, male, names, keySet({&maleKeys, &itemKeys}), nullptr, std::string(" in ") + variantFolderName(Variant::Male));
    addPuppyFrames(report.findings, lists, names, puppyNames);
    return report;
}

} // namespace zarvel::core
