// The pack file's colourways: each a colour map, for every item or for those its globs name.
#include "TempFolder.h"

#include "core/files/Failure.h"
#include "core/pack/PackFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zarvel::core;

namespace {

// Binary mode keeps "\n" as one byte on every platform. The temporary stream closes at the end of
// its statement, so the text is on disk before a test reads it.
void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Returns "" when the file reads without failure, which then misses the expected prefix.
// Exceptions other than Failure pass through to the test.
std::string failureOf(const std::string& folder)
{
    try {
        readPackFile(folder);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

std::vector<std::string> namesOf(const std::vector<const PackColourway*>& ways)
{
    std::vector<std::string> names;
    for (const PackColourway* way : ways)
        names.push_back(way->name);
    return names;
}

} // namespace

TEST(PackColourways, MapsInTheFilesOrderForEveryItemOrThoseNamed)
{
    TempFolder dir("zarvel-pack");
    const std::string pack = dir.folder();
    // The keys come with and without "#", and with digits in either case; all of them must read as
    // colours.
    writeText(pack + "zarvel-pack.toml", "[colourways.red]\n\"2050C0\" = \"C02020\"\n\"#101010\" = \"202020\"\n"
                                         "[colourways.green]\nitems = [\"scarves/*\", \"hat\"]\n\"2050c0\" = \"20C020\"\n");
    const PackFile file = readPackFile(pack);
    ASSERT_EQ(file.colourways.size(), 2u);
    EXPECT_TRUE(file.warnings.empty());
    EXPECT_EQ(file.colourways[0].name, "red");
    EXPECT_EQ(file.colourways[0].line, 1);
    // The text is in RRGGBB order while the value holds blue highest: "2050C0" becomes 0xC05020
    // and "C02020" becomes 0x2020C0.
    EXPECT_EQ(file.colourways[0].colours, (ColourMap{{0xC05020, 0x2020C0}, {0x101010, 0x202020}}));
    EXPECT_TRUE(file.colourways[0].items.empty());
    EXPECT_EQ(file.colourways[1].colours, (ColourMap{{0xC05020, 0x20C020}}));
    EXPECT_TRUE(file.items.empty()); // a colourway's globs are its own

    EXPECT_EQ(namesOf(file.colourwaysOf(pack + "scarves/long/")), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(namesOf(file.colourwaysOf(pack + "hat")), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(namesOf(file.colourwaysOf(pack + "coats/hat/")), (std::vector<std::string>{"red"}));
    EXPECT_EQ(namesOf(file.colourwaysOf(pack + "scarves/long/deep/")), (std::vector<std::string>{"red"}));
}

TEST(PackColourways, WhatCannotBeAColourwayFailsWithLineAndColumn)
{
    TempFolder dir("zarvel-pack");
    const std::string path = dir.folder() + "zarvel-pack.toml";
    // The position points at the offending part: column 1 for a bad key, column 12 for a value
    // after "2050C0" with its quotes, a space, "=" and a space. "2050C0" and "2050c0" are
    // different TOML keys, so the double mapping shows only once both are read as colours.
    const struct {
        const char* text;
        const char* failure; // after "PATH:"
    } cases[] = {
        {"[colourways.red]\n\"2050C\" = \"C02020\"\n", "2:1: \"2050C\" is no colour"},
        {"[colourways.red]\n\"2050C0\" = \"red\"\n", "2:12: the colour \"2050C0\" maps to a colour"},
        {"[colourways.red]\n\"2050C0\" = 3\n", "2:12: the colour \"2050C0\" maps to a colour"},
        {"[colourways.red]\n\"FFFFFF\" = \"C02020\"\n", "2:1: FFFFFF is the items' empty space"},
        {"[colourways.red]\n\"2050C0\" = \"C02020\"\n\"2050c0\" = \"C02020\"\n", "3:1: the colour \"2050c0\" is mapped twice"},
        {"[colourways.\"r/d\"]\n\"2050C0\" = \"C02020\"\n", "1:13: the colourway name \"r/d\""},
        {"[colourways]\nred = 1\n", "2:7: [colourways.red] is a table"},
        {"colourways = 1\n", "1:14: [colourways] holds a table"},
        {"[colourways.red]\nitems = [\"../x\"]\n", "2:10: the item glob \"../x\" must stay inside the pack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(path, c.text);
        const std::string failure = failureOf(dir.path());
        // Only the start is compared, so the messages may go on after the part given here.
        EXPECT_EQ(failure.rfind(path + ":" + c.failure, 0), 0u) << failure;
    }
}
