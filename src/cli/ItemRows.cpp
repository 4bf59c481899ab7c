/*
 * Forwards to the sheet's own listing, with usageOnLayoutFailure turning a layout failure into the
 * command's UsageError.
 */
#include "cli/ItemRows.h"

#include "cli/Options.h"

namespace zarvel::cli {

ItemRows listItemRows(const std::string& command, const std::string& itemFolder, int firstRow, int lastRow)
{
    return usageOnLayoutFailure(command, [&] { return sheet::listItemRows(itemFolder, firstRow, lastRow); });
}

} // namespace zarvel::cli
