#include "core/ItemFolderCheck.h"

#include "core/AnchorList.h"
#include "core/Failure.h"
#include "core/FrameCheck.h"
#include "core/PTools.h"

#include <cerrno>
#include <set>

#include <sys/stat.h>

namespace zarvel::core {

namespace {

std::set<std::string> bitmapNames(const std::string& folder)
{
    std::vector<std::string> files;
    FindFiles(folder, "*.bmp", files);
    std::set<std::string> names;
    for (const std::string& file : files)
        names.insert(namePart(file));
    return names;
}

void append(std::vector<Finding>& findings, std::vector<Finding> more)
{
    findings.insert(findings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Later blocks of the frames' keys in a list: never used.
void addDuplicateKeys(std::vector<Finding>& findings, const CheckedList& list, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        append(findings, duplicateKeys(list, name));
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

    std::vector<std::string> files;
    FindFiles(folder, "*.bmp", files);
    report.frames = int(files.size());
    if (files.empty()) {
        report.findings.push_back({folder, 0, Severity::Warning, "no bitmaps (*.bmp) in the item folder"});
        return report;
    }
    std::vector<std::string> names;
    for (const std::string& file : files)
        names.push_back(namePart(file));

    const FrameCheckLists lists(folder, puppiesFolder);
    report.findings = lists.listFindings();
    for (const std::string& name : names)
        append(report.findings, checkFrame(lists, name));

    addDuplicateKeys(report.findings, lists.item(), names);
    for (Variant variant : {Variant::Female, Variant::Male})
        addDuplicateKeys(report.findings, lists.puppy(variant), names);

    // Puppy frames of one variant without their counterpart in the other (frames of this
    // item are reported above already).
    const std::set<std::string> itemNames(names.begin(), names.end());
    const CheckedList* puppies[2] = {&lists.puppy(Variant::Female), &lists.puppy(Variant::Male)};
    const std::set<std::string> puppyNames[2] = {bitmapNames(puppies[0]->folder()), bitmapNames(puppies[1]->folder())};
    const char* labels[2] = {variantFolderName(Variant::Female), variantFolderName(Variant::Male)};
    for (int v = 0; v < 2; ++v) {
        for (const std::string& name : puppyNames[v]) {
            if (!puppyNames[1 - v].count(name) && !itemNames.count(name))
                report.findings.push_back({puppies[v]->folder() + name, 0, Severity::Warning,
                                           std::string("frame only in ") + labels[v] + ", none in " + labels[1 - v]});
        }
    }
    return report;
}

} // namespace zarvel::core
