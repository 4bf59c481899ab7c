#include "BmpSuite.h"

// The only file built with the setting, so that changing it rebuilds nothing else.
const std::string kSuite = std::string(ZARVEL_BMP_SUITE) + "/";
