#pragma once

#include <string>
#include <vector>

namespace zarvel::sheet {

// The rows a command works on: every bitmap of the item folder in the item list's order
// (the folder's path and the file name), and the chosen rows first..last of them (1-based,
// inclusive).
struct ItemRows {
    std::vector<std::string> files;
    int first = 1;
    int last = 0;
};

// Lists the bitmaps (*.bmp) of `itemFolder` and picks the rows firstRow..lastRow of them
// (lastRow 0: to the last row). Fails with std::runtime_error when the folder holds no
// bitmap, and with LayoutFailure when a chosen row is past the end of the list.
ItemRows listItemRows(const std::string& itemFolder, int firstRow, int lastRow);

} // namespace zarvel::sheet
