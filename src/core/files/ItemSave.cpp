/*
 * Works out what a save would write, and writes nothing itself. fileHolds() compares a file with
 * the bytes meant for it. anchorListSave() checks the frame's name and the list's place, reads the
 * list afresh, has anchorBlockHolds() compare the frame's block with the expected values, and
 * builds the new text from the list just read. Both comparisons turn a Failure into false.
 */
#include "core/files/ItemSave.h"

#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"
#include "core/files/ProtectedFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace zarvel::core {

bool fileHolds(const std::string& path, std::string_view bytes)
{
    try {
        RegularFile file(path, [](const std::string&, int) { return failures::streamReadError(); });
        if (file.size() != bytes.size())
            return false;
        // The extra byte keeps the buffer from being empty when `bytes` is, so that a read of 0
        // means the end of the file. The cap is 1 MiB.
        std::vector<char> buffer(std::min<std::size_t>(bytes.size() + 1, std::size_t(1) << 20));
        std::size_t compared = 0;
        for (;;) {
            const std::size_t read = file.read(buffer.data(), buffer.size());
            if (read == 0)
                return compared == bytes.size();
            // The length is tested first: if the file grew after its size was taken, memcmp would
            // otherwise run past the end of `bytes`.
            if (read > bytes.size() - compared || std::memcmp(buffer.data(), bytes.data() + compared, read) != 0)
                return false;
            compared += read;
        }
    } catch (const Failure&) {
        return false;
    }
}

bool anchorBlockHolds(const AnchorList& list, const std::string& fileName, AnchorCenters centers)
{
    try {
        return list.center(fileName, Axis::X) == centers.x && list.center(fileName, Axis::Y) == centers.y;
    } catch (const Failure&) {
        return false;
    }
}

AnchorListSave anchorListSave(const std::string& folder, const std::string& fileName, AnchorCenters expected,
                              AnchorCenters centers, const std::vector<std::string>& puppyFolders)
{
    AnchorListSave save;
    save.path = folder + "liste.txt";
    if (!anchorListCanHoldKey(fileName))
        throw failures::cannotCreateFile(save.path, EINVAL);
    const std::string target = resolveLinks(save.path, BrokenLink::Fail);
    // In the loop below `folder` is a puppy folder and hides the parameter of the same name.
    ProtectedFiles puppies;
    for (const std::string& folder : puppyFolders)
        puppies.add(folder, ArtworkOwner::Puppy);
    if (ArtworkGuard(puppies).reached(save.path))
        throw failures::puppyListNotWritten(save.path, target);
    const std::optional<AnchorList> list = AnchorList::readIfPresent(folder);
    // `expected` serves this flag alone; the new content comes from the fresh list and `centers`.
    save.changedByAnother = list && !anchorBlockHolds(*list, fileName, expected);
    save.bytes = anchorListWithCenters(list ? std::optional<std::string_view>(list->bytes()) : std::nullopt, fileName,
                                       centers);
    return save;
}

} // namespace zarvel::core
