/*
 * Chooses file names by checking them against the paths and hashes of the previous record. A name
 * counts as free when it is unrecorded or recorded with the same hash; otherwise a tag made from
 * content goes into the name.
 */
#include "cli/PageNames.h"

#include "core/files/ContentHash.h"
#include "core/files/PTools.h"

namespace zarvel::cli {

PageNames::PageNames(const std::optional<OutputRecord>& previous, const std::string& recordPath)
    : m_recordPath(recordPath)
{
    if (!previous)
        return;
    // emplace keeps the first entry, so a path in both lists keeps the hash from files.
    for (const std::vector<RecordedFile>* files : {&previous->files, &previous->kept})
        for (const RecordedFile& file : *files)
            m_taken.emplace(file.path, file.hash);
}

bool PageNames::free(const std::string& path, const std::string& hash) const
{
    const std::string relative = pathInRecord(m_recordPath, path);
    // A path outside the record's folder cannot be in the record.
    if (relative.empty())
        return true;
    const auto taken = m_taken.find(relative);
    return taken == m_taken.end() || taken->second == hash;
}

std::string PageNames::contentPathFor(const std::string& plain, std::string_view bytes) const
{
    const std::string hash = core::contentHash(bytes);
    const std::string shortTag = taggedPath(plain, hash.substr(0, 8));
    return free(shortTag, hash) ? shortTag : taggedPath(plain, hash);
}

std::vector<std::string> PageNames::pageJsonPaths(const std::vector<std::string>& plain, const PageTexts& textsFor) const
{
    const std::vector<std::string> texts = textsFor(plain);
    bool allFree = true;
    core::ContentHasher set;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        // A name already found taken does not end the loop, because the tag needs every path and
        // text.
        allFree = allFree && free(plain[k], core::contentHash(texts[k]));
        set.add(plain[k]);
        set.add(texts[k]);
    }
    if (allFree)
        return plain;
    // The tag is of every text: a page's JSON names the others, so one name for the set
    // keeps a name from ever standing for other bytes.
    const std::string tag = set.hex();
    // The texts hashed were those for the plain paths. The caller has to make them anew for these
    // names.
    std::vector<std::string> tagged;
    for (const std::string& path : plain)
        tagged.push_back(taggedPath(path, tag));
    return tagged;
}

std::string taggedPath(const std::string& path, const std::string& tag)
{
    const std::string name = core::namePart(path);
    const std::size_t dot = name.rfind('.');
    // For "a/atlas-1.png" this is 13 - 11 + 7 = 9, just before ".png". A name without a dot, or
    // with its only dot in front, gets the tag at its end.
    const std::size_t stem = path.size() - name.size() + (dot == std::string::npos || dot == 0 ? name.size() : dot);
    return path.substr(0, stem) + "." + tag + path.substr(stem);
}

} // namespace zarvel::cli
