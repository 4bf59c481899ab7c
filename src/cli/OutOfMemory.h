#pragma once

#include "sheet/OutOfMemory.h"

namespace zarvel::cli {

// Memory that ran out during a step, told with the step (the sheet library's, shared).
using sheet::OutOfMemory;
using sheet::duringStep;

} // namespace zarvel::cli
