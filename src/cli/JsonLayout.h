#pragma once

// The previous layout when the record and the cache are gone (a fresh checkout, a cleaned
// build folder) but the previous run's JSON is there: the frames' rectangles as that JSON
// gives them, for the stable atlas to keep.

#include "cli/Options.h"
#include "sheet/Atlas.h"
#include "sheet/StableLayout.h"

#include <ostream>
#include <vector>

namespace zarvel::cli {

// The layout of the sheet JSON at options.jsonPath (its first page, with the pages its
// meta.related_multi_packs names), else of the Phaser multiatlas at options.phaserPath:
// every cell whose picture is on one of its pages, by the pixels there (transparent pixels
// alike whatever their colour), keyed as StableAtlas keys it (sheet::cellKey), at that frame's
// rectangle. Only a file this program wrote for the same sheet is read: its app this
// program's, its pages the pages of options.sheetPath (by their plain names or names of
// their content, PageNames.h) and their pictures readable, its rectangles within the pages
// of the options and apart by the padding; another file is left alone with a note on
// `errors`. An empty layout when there is no such file or it keeps no cell.
sheet::Layout layoutFromPreviousJson(const std::vector<sheet::AtlasCell>& cells, const RenderOptions& options,
                                     std::ostream& errors);

} // namespace zarvel::cli
