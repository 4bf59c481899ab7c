#pragma once

// The public BMP conformance suite's folder, as the CMake setting ZARVEL_BMP_SUITE names it,
// and the skip of a test that reads it when the folder is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The suite's folder, ending in '/'.
extern const std::string kSuite;

// Ends the test as skipped, naming the missing folder, when the suite is not there.
#define ZARVEL_REQUIRE_BMP_SUITE()                                                                     \
    do {                                                                                               \
        if (!std::filesystem::is_directory(kSuite))                                                    \
            GTEST_SKIP() << "BMP suite folder not found: " << kSuite                                   \
                         << " (the CMake setting ZARVEL_BMP_SUITE names it)";                          \
    } while (false)
