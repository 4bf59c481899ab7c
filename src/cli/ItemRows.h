#pragma once

#include "sheet/ItemRows.h"

#include <string>

namespace zarvel::cli {

using sheet::ItemRows;

// The bitmaps of `itemFolder` and the rows firstRow..lastRow of them (sheet::listItemRows).
// Fails with std::runtime_error when the folder holds no bitmap, and with UsageError of
// `command` when a chosen row is past the end of the list.
ItemRows listItemRows(const std::string& command, const std::string& itemFolder, int firstRow, int lastRow);

} // namespace zarvel::cli
