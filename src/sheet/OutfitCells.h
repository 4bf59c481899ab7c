#pragma once

// The cells of Layer::Outfit: the figure dressed in a whole outfit, one cell a frame and
// variant, composed for the same sheet, atlas, GIF and engine outputs as an item's.

#include "sheet/ItemRows.h"
#include "sheet/SheetLayout.h"
#include "core/frame/OutfitSheet.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zarvel::sheet {

// The rows of Layer::Outfit: the figure's frames (both puppies' bitmaps, in natural order),
// the chosen rows of them, as listItemRows picks an item's. Fails with std::runtime_error
// when the figure has no frame, with LayoutFailure when a chosen row is past the end.
ItemRows outfitRows(const SheetLayout& options);

// The files Layer::Outfit reads: every dressed item's list and bitmaps, and the puppies'
// lists and bitmaps of the figure's frames. Reads no file.
std::vector<std::string> outfitInputs(const SheetLayout& options);

// The cells of Layer::Outfit, composed one frame at a time, with what the items lacked
// and the colours their tables could not hold kept for the warnings at the end.
class OutfitCells {
public:
    explicit OutfitCells(const SheetLayout& options);

    // Composes a frame of a variant into `preview` (OutfitSheet::compose); `reading` names
    // the file that failed after a failure. With `strictColours` a colour an item's table
    // cannot hold fails the frame (core::Failure).
    void compose(core::Bitmap& preview, const std::string& fileName, core::Variant variant, core::TColor back,
                 std::string* reading);

    // Warns on `errors`, a line each, of each item that lacked frames (drawn without it)
    // and of each colour a table could not hold, naming the frames.
    void warn(std::ostream& errors) const;

private:
    const SheetLayout& m_options;
    core::OutfitSheet m_sheet;
    std::vector<std::vector<std::string>> m_lacking; // by item, the frames it has not
    std::map<std::pair<std::size_t, std::pair<core::TColor, core::TColor>>, std::vector<std::string>> m_nearest;
};

} // namespace zarvel::sheet
