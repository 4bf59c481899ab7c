// Reading a command's arguments by its table and listing its rows: the order in which the
// options and the other arguments are met, what counts as a value, and the failures.
#include "cli/CommandTable.h"
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using zarvel::cli::CommandTable;
using zarvel::cli::UsageError;

// A table of one option with a value, one without, hidden --secret, one of two names, and
// operands; every call is logged in order, a value "bad" or operand "bad" failing as a row
// would.
struct LoggingTable {
    std::vector<std::string> log;

    // The callbacks capture this, so the LoggingTable must outlive the table it returns.
    CommandTable table()
    {
        CommandTable t;
        t.name = "demo";
        // Makes a row's reader; name is captured by copy because the reader outlives this call. A
        // bad value throws before the push, so a failing argument leaves no entry in the log.
        const auto read = [this](const std::string& name) {
            return [this, name](const std::string& v) {
                if (v == "bad")
                    zarvel::cli::failUsage("demo", "invalid " + name);
                log.push_back(name + "=" + v);
            };
        };
        // An empty second field makes a row a flag, whose reader is handed "true"; an empty third
        // keeps the row out of the listing but not out of reading.
        t.options = {{"--size", "N", "the size", read("size")},
                     {"--flag", "", "a flag", read("flag")},
                     {"--secret", "X", "", read("secret")},
                     {"-j, --jobs", "N", "two names", read("jobs")}};
        t.operand = [this](const std::string& arg) {
            if (arg == "bad")
                zarvel::cli::failUsage("demo", "bad operand");
            log.push_back("operand " + arg);
        };
        // Logged after the last argument; the failing cases expect no such entry.
        t.finish = [this] { log.push_back("finish"); };
        return t;
    }
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> log; // what was read, in order, before a failure
    const char* failure;          // nullptr: none
};

class ReadArguments : public testing::TestWithParam<Case> {};

TEST_P(ReadArguments, MeetsTheArgumentsInOrder)
{
    const Case& c = GetParam();
    LoggingTable logging;
    // Stays empty when nothing is thrown, which the comparison below matches with a nullptr
    // failure.
    std::string failure;
    try {
        zarvel::cli::readArguments(logging.table(), c.args);
    } catch (const UsageError& error) {
        EXPECT_EQ(error.command(), "demo");
        failure = error.what();
    }
    EXPECT_EQ(failure, c.failure ? c.failure : "");
    // Checked after a failure too: arguments ahead of the fault have already gone to their
    // callbacks by then.
    EXPECT_EQ(logging.log, c.log);
}

// --size takes the next argument as it stands, even --flag, or what follows its equals sign, even
// if empty. Arguments are handled left to right, so in `a --size bad --nope bad` the size fails
// before --nope is met, and `bad --size` reports the operand.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadArguments,
    testing::Values(
        Case{"interleaved", {"a", "--size", "3", "b", "--flag", "--size=4"},
             {"operand a", "size=3", "operand b", "flag=true", "size=4", "finish"}, nullptr},
        Case{"a value that looks like an option", {"--size", "--flag", "--size", "-2,3"},
             {"size=--flag", "size=-2,3", "finish"}, nullptr},
        Case{"an empty value after the equals sign", {"--size=", "a"}, {"size=", "operand a", "finish"}, nullptr},
        Case{"either name of a row", {"-j", "2", "--jobs=3"}, {"jobs=2", "jobs=3", "finish"}, nullptr},
        Case{"a short name takes no equals sign", {"-j=2"}, {}, "unknown option '-j=2'"},
        Case{"a hidden row is read all the same", {"--secret", "s"}, {"secret=s", "finish"}, nullptr},
        Case{"the first fault in order is told", {"a", "--size", "bad", "--nope", "bad"}, {"operand a"}, "invalid size"},
        Case{"an unknown option before a bad value", {"--nope", "--size", "bad"}, {}, "unknown option '--nope'"},
        Case{"a flag given a value is unknown", {"--flag=1"}, {}, "unknown option '--flag=1'"},
        Case{"a dash and a double dash", {"-", "--"}, {"operand -"}, "unknown option '--'"},
        Case{"a number with a sign as an operand", {"-5"}, {}, "unknown option '-5'"},
        Case{"a missing value is told after the rest", {"a", "--size"}, {"operand a"},
             "option '--size' requires an argument"},
        Case{"a bad operand before a missing value", {"bad", "--size"}, {}, "bad operand"}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        // gtest takes only letters, digits and underscores here, and the names must stay distinct
        // after the change. The cast matters because isalnum is undefined for negative char
        // values.
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(CommandTable, RowsStartTheirTextInOneColumn)
{
    LoggingTable logging;
    CommandTable table = logging.table();
    // "--twenty-chars VALUE" is 14 + 1 + 5 = 20 characters and still shares a line with its text:
    // an indent of 2, the 20 and a gap of 1 put the text after 23 characters. --twenty-chars2 is
    // one longer and pushes its text to the next line.
    table.options.push_back({"--twenty-chars", "VALUE", "fits", nullptr});
    // The fifth field replaces the name and value shown, and --two, with no text, gets no line of
    // its own. The readers can be nullptr because the rows are only listed here, not read.
    table.options.push_back({"--one", "X", "a row of two options", nullptr, "--one X, --two X"});
    table.options.push_back({"--two", "X", "", nullptr});
    table.options.push_back({"--twenty-chars2", "VALUE", "on the next line\nand indented", nullptr});
    EXPECT_EQ(zarvel::cli::optionRows(table), "  --size N             the size\n"
                                              "  --flag               a flag\n"
                                              "  -j, --jobs N         two names\n"
                                              "  --twenty-chars VALUE fits\n"
                                              "  --one X, --two X     a row of two options\n"
                                              "  --twenty-chars2 VALUE\n"
                                              "                       on the next line\n"
                                              "                       and indented\n");
}

} // namespace
