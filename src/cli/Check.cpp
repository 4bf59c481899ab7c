/*
 * Carries out the check command and formats its result lines. runCheck settles the list of item
 * folders, narrows it by changed files and by shard, and builds the policy that sets severities.
 * The folders are then checked on several threads, and a callback filters, counts and prints the
 * findings of each. Outfits and unused colourways come after the items, because both depend on
 * what the item pass covered. The final counts decide the summary and the exit status.
 */
#include "cli/Check.h"

#include "cli/CheckOutput.h"
#include "cli/GitChanges.h"
#include "cli/Options.h"
#include "core/bmp/Bmp.h"
#include "core/check/CheckRules.h"
#include "core/files/Failure.h"
#include "core/operations/FrameOperations.h"
#include "core/check/ItemFolderCheck.h"
#include "core/check/ItemsCheck.h"
#include "core/check/OutfitCheck.h"
#include "core/pack/PackFile.h"
#include "core/files/PTools.h"
#include "core/operations/Refit.h"
#include "core/frame/Variant.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace zarvel::cli {

namespace {

void dropNotes(std::vector<Finding>& findings)
{
    findings.erase(std::remove_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Note; }),
                   findings.end());
}

bool isPackFolder(const std::string& folder)
{
    // stat follows links, so a link to a pack file counts, while a folder of that name does not.
    struct stat info;
    return ::stat((core::WithBackslash(folder) + core::kPackFileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "7,800".
std::string grouped(long long count)
{
    std::string digits = std::to_string(count);
    // Works from the right, so inserting a comma does not shift the places still to come:
    // "1234567" becomes "1234,567" at 4 and then "1,234,567" at 1. With three digits the loop does
    // not run.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

std::string canonical(const std::string& path)
{
    std::error_code error;
    // The weak form also resolves a path whose last parts do not exist, which a changed file that
    // was deleted needs. Both sides of a comparison have to pass through here, or a link in one of
    // them would hide a match.
    const std::string resolved = std::filesystem::weakly_canonical(path, error).string();
    return error ? core::absolutePath(path) : resolved;
}

bool isUnder(const std::string& path, const std::string& folder)
{
    // The separator at the end keeps "/a/hat2/x" from counting as under "/a/hat". The second test
    // lets the folder itself count, since its path has no separator at the end.
    const std::string prefix = core::WithBackslash(folder);
    return path.compare(0, prefix.size(), prefix) == 0 || path + "/" == prefix;
}

// The items that --changed-since leaves to check: those with a changed file, or all when the
// figure or the pack file changed.
std::vector<std::string> changedItems(const std::vector<std::string>& items, const std::string& gitFolder,
                                      const std::string& ref, const std::optional<core::PackFile>& pack,
                                      const std::string& puppies)
{
    // Resolved once up front, as the list is searched again for each item.
    std::vector<std::string> changed;
    for (const std::string& file : changedFilesSince(gitFolder, ref))
        changed.push_back(canonical(file));
    const auto anyUnder = [&](const std::string& folder) {
        const std::string resolved = canonical(folder);
        return std::any_of(changed.begin(), changed.end(), [&](const std::string& f) { return isUnder(f, resolved); });
    };
    // Items are checked against the figure, and the pack file sets the policy, so a change to
    // either can alter the findings of an item that did not change itself.
    const bool everything = anyUnder(puppies + core::variantFolderName(core::Variant::Female))
                            || anyUnder(puppies + core::variantFolderName(core::Variant::Male))
                            || (pack && std::find(changed.begin(), changed.end(), canonical(pack->path)) != changed.end());
    if (everything)
        return items;
    std::vector<std::string> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), anyUnder);
    return kept;
}

// Takes the colours of the item's frames out of the colours its colourways still look for.
void markColoursSeen(const core::PackFile& pack, const std::string& item, std::vector<std::set<core::TColor>>& unseen)
{
    // An item without colourways returns here, before any of its bitmaps is read.
    const std::vector<const core::PackColourway*> ways = pack.colourwaysOf(item);
    if (ways.empty())
        return;
    std::set<core::TColor> wanted;
    // The pointers lead into pack.colourways, so subtracting its start gives the colourway's
    // index, which is also its index in unseen. The union over the item's colourways lets one pass
    // over the pixels serve them all.
    for (const core::PackColourway* way : ways)
        wanted.insert(unseen[std::size_t(way - pack.colourways.data())].begin(),
                      unseen[std::size_t(way - pack.colourways.data())].end());
    std::vector<std::string> bitmaps;
    core::FindFiles(core::WithBackslash(item), "*.bmp", bitmaps);
    std::set<core::TColor> found;
    for (const std::string& path : bitmaps) {
        try {
            const core::Bitmap bitmap = core::readBmpFile(path);
            // A negative width would become an enormous size when cast, so it is raised to 0
            // first.
            std::vector<core::TColor> row(std::size_t(std::max(bitmap.width(), 0)));
            for (int y = 0; y < bitmap.height(); ++y) {
                bitmap.readRow(y, row.data());
                for (core::TColor colour : row)
                    if (wanted.count(colour))
                        found.insert(colour);
            }
        } catch (const core::Failure&) {
            // told by the item's own findings
        }
    }
    // A colour found counts for each colourway of the item that maps it: if one still looks for
    // red and blue, another for blue, and the item shows blue, the first is left with red and the
    // second with nothing.
    for (const core::PackColourway* way : ways)
        for (core::TColor colour : found)
            unseen[std::size_t(way - pack.colourways.data())].erase(colour);
}

// "../../" for the folder two levels up; "./" for the current folder.
std::string relativeToHere(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::relative(folder, std::filesystem::current_path(), error);
    // Falls back to the folder as given when no relative path can be made.
    return error || relative.empty() ? folder : core::WithBackslash(relative.string());
}

int listRules(std::ostream& out)
{
    for (const core::CheckRule& rule : core::checkRules()) {
        std::string id = rule.id;
        std::string level = core::severityName(rule.severity);
        // Pads to 20 columns, with at least one space after a longer id: 12 characters are filled
        // up to 20, 25 become 26.
        id.resize(std::max<std::size_t>(id.size() + 1, 20), ' ');
        level.resize(9, ' ');
        out << id << level << rule.description << "\n";
    }
    return 0;
}

} // namespace

int CheckReport::errors() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
}

int CheckReport::warnings() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Warning; }));
}

// Unlike runCheck it applies no policy, so the severities stay as the folder check gave them.
CheckReport checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder, bool verbose)
{
    core::ItemFolderCheck check = core::checkItemFolder(itemFolder, puppiesFolder);
    if (!verbose)
        dropNotes(check.findings);
    CheckReport report;
    report.frames = check.frames;
    report.findings = std::move(check.findings);
    return report;
}

int runCheck(const CheckOptions& options, const std::string& programFolder, std::ostream& out, std::ostream& err)
{
    if (options.listRules)
        return listRules(out);

    // What is checked: a pack (named, or found from the current folder) or item folders.
    std::optional<core::PackFile> pack;
    std::vector<std::string> items;
    bool packRun = false;
    // A pack run needs no path or exactly one that is a pack folder. With two or more paths, each
    // is taken as an item folder, even if one of them holds a pack file.
    if (options.paths.empty() || (options.paths.size() == 1 && isPackFolder(options.paths[0]))) {
        const std::optional<std::string> folder =
            options.paths.empty() ? core::findPackFolder(".") : core::WithBackslash(options.paths[0]);
        if (!folder)
            throw UsageError("check", "missing PACK or ITEMFOLDER: no " + std::string(core::kPackFileName)
                                          + " in the current folder or above");
        // A pack found from the current folder is named by the path to it from here, so that
        // findings name files relative to where the run started (as CI annotations need).
        pack = core::readPackFile(options.paths.empty() ? relativeToHere(*folder) : *folder);
        items = core::packItemFolders(*pack);
        packRun = true;
    } else {
        // Named items still get the policy, figure and colourways of a pack, looked up from the
        // first path alone; without one, the run goes on with the defaults.
        if (const std::optional<std::string> folder = core::findPackFolder(options.paths[0]))
            pack = core::readPackFile(*folder);
        std::set<std::string> seen;
        for (const std::string& path : options.paths) {
            // "hat" and "hat/" are the same item: the form with the separator is compared, and the
            // first spelling given is the one kept.
            if (seen.insert(core::WithBackslash(path)).second)
                items.push_back(path);
        }
        if (items.size() > 1)
            std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
                return core::naturalLess(core::WithBackslash(a), core::WithBackslash(b));
            });
    }
    if (pack) {
        for (const core::PackWarning& warning : pack->warnings)
            err << pack->path << ":" << warning.line << ":" << warning.column << ": warning: " << warning.message << "\n";
    }
    // The figure comes from the command line first, then from the pack, then from the program's
    // own folder.
    const std::string puppies = options.puppiesGiven ? options.puppiesFolder
                                : pack && !pack->figure.empty() ? pack->figure
                                                                : programFolder;

    // Comes before the sharding. Since inShard goes by the item's name and not by its place in the
    // list, dropping unchanged items does not move the others to another part.
    if (!options.changedSince.empty())
        items = changedItems(items, pack ? pack->folder : options.paths[0], options.changedSince, pack, puppies);
    if (options.shardCount > 1) {
        std::vector<std::string> part;
        for (const std::string& item : items) {
            // The path inside the pack, so that an item falls into the same part wherever the pack
            // lies: "/a/pack/hat" in "/a/pack/" counts as "hat".
            const std::string name = pack && item.compare(0, pack->folder.size(), pack->folder) == 0
                                         ? item.substr(pack->folder.size())
                                         : item;
            if (core::inShard(core::WithBackslash(name), options.shardPart, options.shardCount))
                part.push_back(item);
        }
        items = std::move(part);
    }

    // Told before anything is checked: a misspelt name would match no outfit below, and the run
    // would pass without having looked at one.
    if (!options.outfit.empty() && (!pack || !pack->outfit(options.outfit)))
        throw UsageError("check", "no outfit '" + options.outfit + "' in " + (pack ? pack->path : "a pack file"));
    // The pack's levels go in first and those of the command line after them. Strictness is joined
    // with "or", so the command line can turn it on but not off.
    core::CheckPolicy policy = pack ? pack->policy() : core::CheckPolicy();
    for (const auto& [rule, level] : options.ruleLevels)
        policy.set(rule, level);
    policy.setStrict(policy.strict() || options.strict);

    // The items a refit would move, by folder.
    std::map<std::string, Finding> refits;
    if (!options.figureBefore.empty()) {
        std::vector<std::string> folders;
        for (const std::string& item : items)
            folders.push_back(core::WithBackslash(item));
        // Planned once for the items that are left, before the checks start. The results are kept
        // by folder with its separator, the form in which the callback looks them up.
        const core::RefitPlan refit = core::planRefit({options.figureBefore, puppies, folders, std::nullopt});
        for (const core::RefitPlan::Item& item : refit.items) {
            std::string frames;
            for (const std::string& frame : item.frames)
                frames += (frames.empty() ? "" : ", ") + frame;
            refits[item.folder] = Finding(item.folder + "liste.txt", 0, Severity::Warning,
                                          "a refit would move " + core::countText(item.frames.size(), "frame") + ": "
                                              + frames + " (zarvel-cli refit --figure-before "
                                              + options.figureBefore + ")",
                                          "refit-needed");
        }
    }

    // The colours of each colourway that no frame of its items has shown yet; told when
    // the run covers every item.
    const bool everyItem = options.changedSince.empty() && options.shardCount == 1;
    // unseen[w] belongs to pack->colourways[w]. It stays empty without a pack or when items were
    // left out by change or shard, and that emptiness turns off the tracking further down: a
    // colour might be shown by an item that was skipped.
    std::vector<std::set<core::TColor>> unseen;
    if (pack && everyItem)
        for (const core::PackColourway& way : pack->colourways) {
            unseen.emplace_back();
            for (const auto& pair : way.colours)
                unseen.back().insert(pair.first);
        }

    // hardware_concurrency may return 0 when the number is not known, hence the floor of 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int jobs = options.jobs > 0 ? options.jobs : cores;
    // One item named directly gets the short summary; a pack that happens to hold one item does
    // not.
    const bool oneItem = !packRun && items.size() == 1;
    const std::unique_ptr<CheckOutput> output = makeCheckOutput(options.format, out);
    CheckReport totals;
    long long errors = 0;
    long long warnings = 0;
    const auto started = std::chrono::steady_clock::now();
    // The callback changes unseen, totals and both counts without a lock, so it relies on
    // checkItemFolders calling it for one item at a time.
    core::checkItemFolders(items, puppies, jobs, [&](std::size_t index, core::ItemFolderCheck&& check) {
        // Added ahead of the filter and the policy, so that the level of "refit-needed" can be set
        // like that of another rule.
        if (const auto refit = refits.find(core::WithBackslash(items[index])); refit != refits.end())
            check.findings.push_back(refit->second);
        if (!unseen.empty())
            markColoursSeen(*pack, items[index], unseen);
        // Goes by the severity the check itself gave, as the policy is applied only afterwards.
        if (!options.verbose)
            dropNotes(check.findings);
        policy.apply(check.findings);
        totals.frames += check.frames;
        // Counted after the policy, so the summary and the exit status use the same severities as
        // the findings handed to the output.
        for (const Finding& f : check.findings) {
            errors += f.severity == Severity::Error ? 1 : 0;
            warnings += f.severity == Severity::Warning ? 1 : 0;
        }
        output->item(check.findings);
    });
    // The outfits: every one of the pack (a sharded run checks those of its part), or the one
    // named; each after the items, with the items it names among those checked.
    if (pack) {
        const std::set<std::string> checked(items.begin(), items.end());
        for (const core::PackOutfit& outfit : pack->outfits) {
            // Three cases in order of rank: a named outfit skips the others; a sharded run goes by
            // the outfit's name, with "outfit " in front; otherwise one checked item is enough. In
            // the last case an outfit without items is skipped, as none_of is true for an empty
            // list.
            if (!options.outfit.empty() ? outfit.name != options.outfit
                : options.shardCount > 1 ? !core::inShard("outfit " + outfit.name, options.shardPart, options.shardCount)
                                         : std::none_of(outfit.items.begin(), outfit.items.end(), [&](const core::OutfitItem& i) {
                                               return checked.count(pack->itemFolder(i)) != 0;
                                           }))
                continue;
            std::vector<Finding> findings = core::checkOutfitCover(*pack, outfit, puppies);
            policy.apply(findings);
            for (const Finding& f : findings) {
                errors += f.severity == Severity::Error ? 1 : 0;
                warnings += f.severity == Severity::Warning ? 1 : 0;
            }
            output->item(findings);
        }
    }
    // Has to wait for the whole item pass, since any later item could still have taken a colour
    // out.
    if (!unseen.empty()) {
        std::vector<Finding> unused;
        for (std::size_t w = 0; w < unseen.size(); ++w) {
            if (unseen[w].empty())
                continue;
            std::string colours;
            // Walks the colourway's own pairs and not the set, so the message names the colours in
            // the order in which the colourway holds them.
            for (const auto& pair : pack->colourways[w].colours)
                if (unseen[w].count(pair.first))
                    colours += (colours.empty() ? "" : ", ") + core::hexColorText(pair.first);
            unused.emplace_back(pack->path, pack->colourways[w].line, Severity::Warning,
                                "the colourway " + pack->colourways[w].name + " maps " + colours
                                    + (unseen[w].size() == 1 ? ", which no frame of its items has"
                                                             : ", which no frame of its items have"),
                                "colourway-unused");
        }
        policy.apply(unused);
        for (const Finding& f : unused) {
            errors += f.severity == Severity::Error ? 1 : 0;
            warnings += f.severity == Severity::Warning ? 1 : 0;
        }
        if (!unused.empty())
            output->item(unused);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // An items count of 0 goes to the output for a single named item, where only frames are
    // counted.
    totals.items = oneItem ? 0 : int(items.size());

    std::string summary;
    if (oneItem) {
        summary = core::countText(std::size_t(totals.frames), "frame") + " checked: "
                  + core::countText(std::size_t(errors), "error") + ", " + core::countText(std::size_t(warnings), "warning");
    } else {
        char time[32];
        std::snprintf(time, sizeof time, "%.1f s", seconds);
        // No more cores are named than there were items: 8 jobs and 3 items give 3. With no items
        // at all it is still 1.
        const int used = std::max(1, std::min<int>(jobs, int(items.size())));
        summary = grouped(totals.items) + (totals.items == 1 ? " item, " : " items, ") + grouped(totals.frames)
                  + (totals.frames == 1 ? " frame" : " frames") + " checked: " + core::countText(std::size_t(errors), "error")
                  + ", " + core::countText(std::size_t(warnings), "warning") + ", " + time + " on "
                  + core::countText(std::size_t(used), "core");
    }
    // The counts of the document formats come from the findings they were handed.
    output->finish(totals, summary);
    // The policy decides, and not the error count alone, so warnings can fail a run too. Wrong
    // usage does not get here: it leaves as an exception.
    return policy.fails(std::size_t(errors), std::size_t(warnings)) ? 1 : 0;
}

std::string findingLine(const Finding& finding)
{
    std::string text;
    const std::string path = core::escapeControls(finding.path);
    // In the finished line ": " ends the place, so a space after a colon inside the path is
    // written out: "a: b.bmp" becomes "a:\x20b.bmp", and the first ": " of the line is still the
    // one after the path.
    for (std::size_t i = 0; i < path.size(); ++i)
        text += path[i] == ' ' && i > 0 && path[i - 1] == ':' ? std::string("\\x20") : std::string(1, path[i]);
    if (finding.line > 0)
        text += ":" + std::to_string(finding.line);
    text += ": " + std::string(core::severityName(finding.severity)) + ": ";
    text += core::escapeControls(finding.message);
    return finding.rule.empty() ? text : text + " [" + finding.rule + "]";
}

// Has the wording of runCheck's summary for a single item, but counts from the report's findings
// instead of running totals.
std::string summaryLine(const CheckReport& report)
{
    using core::countText;
    return countText(std::size_t(report.frames), "frame") + " checked: " + countText(std::size_t(report.errors()), "error")
           + ", " + countText(std::size_t(report.warnings()), "warning");
}

} // namespace zarvel::cli
