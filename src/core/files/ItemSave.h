#pragma once

// What Save of the edited item writes, worked out before anything is written: the item
// bitmap only when its bytes differ from the file's, the anchor list only when the frame's
// anchors moved, and whether a write would go over another program's edit of the file or
// of the frame's block. The editor asks before such a write and writes nothing on No.

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// Whether the file at `path` (links followed) holds exactly `bytes`. A file that is
// missing, is no regular file or cannot be read does not. Compared while it is read,
// without a copy of the file.
bool fileHolds(const std::string& path, std::string_view bytes);

// Whether the frame's block of the list holds these values, as the reader gives them (a
// list without the frame's key gives 0 and 0). A block the reader cannot read, with a value
// line missing or not a number, holds none.
bool anchorBlockHolds(const AnchorList& list, const std::string& fileName, AnchorCenters centers);

// The new anchor values of a frame for its item folder's list, ready to be written.
struct AnchorListSave {
    std::string path;  // folder + "liste.txt"
    std::string bytes; // the list's new content
    // The frame's block no longer holds the values the editor last read or wrote: another
    // program changed it, and writing goes over that edit. Not for a list that is gone:
    // it is created, and nothing is overwritten.
    bool changedByAnother = false;
};

// Reads folder + "liste.txt" afresh (the folder ends with "/") and works out the list with
// the frame's values moved from `expected` (as the editor last read or wrote them) to
// `centers`, as anchorListWithCenters does. A list that is a symbolic link (also through a
// chain of links) is written through to the file it names, and stays a link. Fails, and
// then nothing is to be written:
// - for a link that leads to no file: "Cannot open file "%s". %s" with the system's reason;
// - for a list in one of `puppyFolders` (each ending with "/"), itself or through a link:
//   the puppies' lists are never written;
// - with AnchorList's read failures and anchorListWithCenters' ones; a file name whose key
//   no list can hold fails with "Cannot create file "%s". %s" and EINVAL's text.
AnchorListSave anchorListSave(const std::string& folder, const std::string& fileName, AnchorCenters expected,
                              AnchorCenters centers, const std::vector<std::string>& puppyFolders);

} // namespace zarvel::core
