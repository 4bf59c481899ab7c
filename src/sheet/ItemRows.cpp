/*
 * Turns a folder's bitmap list and a requested row range into an ItemRows whose bounds have been
 * checked against the number of files found.
 */
#include "sheet/ItemRows.h"

#include "sheet/SheetLayout.h"
#include "core/files/PTools.h"

#include <stdexcept>

namespace zarvel::sheet {

ItemRows listItemRows(const std::string& itemFolder, int firstRow, int lastRow)
{
    ItemRows rows;
    core::FindFiles(itemFolder, "*.bmp", rows.files);
    const int count = int(rows.files.size());
    if (count == 0)
        throw std::runtime_error("no bitmaps (*.bmp) in the item folder '" + itemFolder + "'");
    rows.first = firstRow;
    // With 12 files, a request of 3 and 0 becomes 3..12, which the check below then tests.
    rows.last = lastRow == 0 ? count : lastRow;
    if (rows.first > count || rows.last > count)
        throw LayoutFailure("rows " + std::to_string(rows.first) + ".." + std::to_string(rows.last)
                            + " of an item list of " + std::to_string(count) + " rows");
    return rows;
}

} // namespace zarvel::sheet
