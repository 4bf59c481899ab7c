#include "core/ItemFolderCheck.h"

#include "core/AnchorList.h"
#include "core/AnchorListCheck.h"
#include "core/AnchorText.h"
#include "core/Failure.h"
#include "core/FrameCheck.h"
#include "core/PTools.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

namespace zarvel::core {

namespace {

std::vector<std::string> bitmapNames(const std::string& folder)
{
    std::vector<std::string> files;
    FindFiles(folder, "*.bmp", files);
    for (std::string& file : files)
        file = namePart(file);
    return files;
}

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
        findings.push_back({folder + name, 0, Severity::Warning, kind + ", not a bitmap file: the editor does not list it"});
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
                                    + escapeControls(*first->second) + ": one block places both frames"});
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
                 const std::unordered_map<std::string, std::string>* otherKeys, const char* folderLabel)
{
    if (!list.isRead())
        return;
    const AnchorListLines& lines = list.lines();
    std::map<long long, std::string> messages; // by line, so that they follow the list
    std::unordered_set<long long> nearMisses;  // reported with their frames already
    for (const std::string& name : frameNames) {
        const AnchorKeyLines keyLines = lines.linesOf(name);
        for (const Finding& duplicate : duplicateKeys(list, name))
            messages[duplicate.line - 1] = duplicate.message;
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
        const std::string* puppyName = nullptr;
        if (otherKeys) {
            if (const auto found = otherKeys->find(key); found != otherKeys->end())
                puppyName = &found->second;
        }
        if (puppyName)
            messages.emplace(keyLine, "the key " + quotedText(key) + " has no bitmap " + escapeControls(*puppyName)
                                    + " in the item folder: the editor does not list this frame");
        else
            messages.emplace(keyLine, "the key " + quotedText(key) + " matches no bitmap" + folderLabel);
    }
    for (auto& [line, message] : messages)
        findings.push_back({list.path(), line + 1, Severity::Warning, std::move(message)});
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
void addPuppyFrames(std::vector<Finding>& findings, const std::string& itemFolder, const FrameCheckLists& lists,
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
                                        + variantFolderName(variants[1 - v])});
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
    findings.push_back({itemFolder, 0, Severity::Warning,
                        missing.size() == 1 ? "1 puppy frame has no item frame"
                                            : std::to_string(missing.size()) + " puppy frames have no item frame"});
    for (const std::string& name : missing) {
        const Variant variant = sets[0].count(name) ? variants[0] : variants[1];
        findings.push_back({lists.puppy(variant).folder() + name, 0, Severity::Note, "no item frame"});
    }
}

} // namespace

ItemFolderCheck checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder)
{
    ItemFolderCheck report;
    const std::string folder = WithBackslash(itemFolder);
    struct stat info;
    const int err = ::stat(folder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (err != 0) {
        report.findings.push_back({itemFolder, 0, Severity::Error, "cannot read the item folder: " + systemErrorText(err)});
        return report;
    }

    const std::vector<std::string> names = bitmapNames(folder);
    report.frames = int(names.size());
    if (names.empty()) {
        addNonRegularEntries(report.findings, folder);
        report.findings.push_back({folder, 0, Severity::Warning, "no bitmaps (*.bmp) in the item folder"});
        return report;
    }

    const FrameCheckLists lists(folder, puppiesFolder);
    report.findings = lists.listFindings();
    addNonRegularEntries(report.findings, folder);
    addSharedKeys(report.findings, folder, names);
    for (const std::string& name : names)
        append(report.findings, checkFrame(lists, name));

    const CheckedList& female = lists.puppy(Variant::Female);
    const CheckedList& male = lists.puppy(Variant::Male);
    const std::vector<std::string> puppyNames[2] = {bitmapNames(female.folder()), bitmapNames(male.folder())};
    const auto itemKeys = keysOf(names);
    const auto femaleKeys = keysOf(puppyNames[0]);
    const auto maleKeys = keysOf(puppyNames[1]);
    auto anyPuppyKeys = femaleKeys;
    anyPuppyKeys.insert(maleKeys.begin(), maleKeys.end());
    addListKeys(report.findings, lists.item(), names, keySet({&itemKeys}), &anyPuppyKeys, "");
    addListKeys(report.findings, female, names, keySet({&femaleKeys, &itemKeys}), nullptr, " in puppy_f");
    addListKeys(report.findings, male, names, keySet({&maleKeys, &itemKeys}), nullptr, " in puppy_m");
    addPuppyFrames(report.findings, folder, lists, names, puppyNames);
    return report;
}

} // namespace zarvel::core
