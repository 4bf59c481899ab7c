#pragma once

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListCheck.h"
#include "core/bmp/Bitmap.h"
#include "core/check/Finding.h"
#include "core/frame/Variant.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarvel::core {

// What makes one frame wrong in the editor, found by the rules of its item switch: the
// frame's anchors in the item list and a puppy list, its item and puppy bitmaps read and
// placed as the switch reads and places them.
//
// Use: read the lists once (FrameCheckLists), then ask checkFrame for as many frames as
// needed; each call reads the frame's bitmaps and looks its key up in the lists read.
//
//     const FrameCheckLists lists(itemFolder, puppiesFolder);
//     for (const std::string& name : names)
//         show(name, checkFrame(lists, name, Variant::Female));
//
// Findings about a list as a whole (it cannot be read, a byte-order mark, a NUL byte) come
// from FrameCheckLists::listFindings; those about the whole folder (keys matching no
// bitmap, duplicate keys, bitmaps sharing a key, entries that are no files, puppy frames
// without an item frame) from checkItemFolder (ItemFolderCheck.h).

// An anchor list read once for checking: its text with a view of its lines, or the failure
// of reading it.
class CheckedList {
public:
    // Reads folder + "liste.txt"; `folder` ends in '/'.
    explicit CheckedList(std::string folder);
    // A list the caller has read from folder + "liste.txt" already.
    CheckedList(std::string folder, AnchorList list);

    const std::string& folder() const { return m_folder; }
    // folder + "liste.txt".
    std::string path() const { return m_folder + "liste.txt"; }
    bool isRead() const { return m_list.has_value(); }
    // Why the list could not be read ("Cannot open file ..."); empty when it was read.
    const std::string& failure() const { return m_failure; }
    // The list and its lines; only when isRead().
    const AnchorList& list() const { return *m_list; }
    const AnchorListLines& lines() const { return *m_lines; }

private:
    std::string m_folder;
    std::optional<AnchorList> m_list;
    std::unique_ptr<AnchorListLines> m_lines;
    std::string m_failure;
};

// The three anchor lists a check looks frames up in: the item folder's and both puppy
// variants'. Building it reads each list once and indexes its lines.
class FrameCheckLists {
public:
    // Reads itemFolder + "liste.txt", puppiesFolder + "puppy_f/liste.txt" and
    // puppiesFolder + "puppy_m/liste.txt". Both folders end in '/'. A list that cannot be
    // read is kept with its failure; never fails itself.
    FrameCheckLists(const std::string& itemFolder, const std::string& puppiesFolder);
    // Lists the caller has read already (their folders name where the bitmaps lie).
    FrameCheckLists(CheckedList item, CheckedList female, CheckedList male);

    const CheckedList& item() const { return m_item; }
    const CheckedList& puppy(Variant variant) const { return variant == Variant::Female ? m_female : m_male; }

    // What is wrong with the lists themselves, to be shown once per check (item list first):
    // a list that cannot be read (error: every frame of it fails in the editor), a
    // byte-order mark before line 1 (warning: the key on that line never matches), a NUL
    // byte (warning at its line: the rest of the file is not read).
    std::vector<Finding> listFindings() const;

private:
    CheckedList m_item;
    CheckedList m_female;
    CheckedList m_male;
};

// The findings of the frame of bitmap `fileName` (its name in the item folder, bytes as
// listed) composed with puppy `variant`, in this order: the item's anchors, the variant's
// anchors, the item bitmap, the variant's bitmap. Never fails; a list that could not be read
// gives no findings here (listFindings has its failure).
//   Anchors (path: the list, line: the list's line): a missing key (error: placed at 0) and
//   a line that matches it but for case or blanks; a missing value line (error, naming the
//   key and the list's last line); a refused value (error, with why); a value line whose
//   labels mislead (labelled for the other axis, or a label inside the number), naming the
//   value used.
//   Bitmaps (path: the bitmap): unreadable (error); empty; pure black pixels (the first five
//   positions named); item pixels that a used alpha channel marks transparent (alpha 0)
//   but the editor draws (not white); pixels outside the preview, an error when no item pixel is left in
//   it; an item larger than the puppy.
// Texts taken from files and names have their control characters escaped (escapeControls).
std::vector<Finding> checkFrame(const FrameCheckLists& lists, const std::string& fileName, Variant variant);

// What a check of a frame learnt beside its findings, for the checks across an item's
// frames: the item bitmap's format and size, when it was read.
struct FrameFacts {
    bool itemRead = false;
    PixelFormat format;
    int width = 0;
    int height = 0;
    std::vector<TColor> colours; // the colours its pixels use but white, sorted (at most 4096)
};

// The same for both variants at once, each bitmap read once and the item's findings given
// once: item anchors, female anchors, male anchors, item bitmap, female, male. `facts`, when
// given, receives what was learnt of the item bitmap.
std::vector<Finding> checkFrame(const FrameCheckLists& lists, const std::string& fileName, FrameFacts* facts = nullptr);

// The later blocks of the frame's key in a list, which the editor never uses: one warning
// each. None when the list could not be read.
std::vector<Finding> duplicateKeys(const CheckedList& list, const std::string& fileName);

} // namespace zarvel::core
