#pragma once

// Each command's options as one table, from which its arguments are read (through CLI11)
// and its --help, and so the manual page, are written.

#include <functional>
#include <string>
#include <vector>

namespace zarvel::cli {

// An option of a command: its name, the value it takes, its text in --help, and what
// reading it does.
struct OptionRow {
    std::string name;  // "--puppies"; or several, as --help lists them: "-j, --jobs"
    std::string value; // the value as --help names it ("DIR"); empty for an option that takes none
    std::string help;  // its text in --help, a line end after each line but the last; none
                       // leaves it out of --help (frames' --by, named by the rows of actions)
    // Called each time the option is given, in the order of the command line, with its value
    // ("--name VALUE" or "--name=VALUE"); fails with UsageError.
    std::function<void(const std::string& value)> read;
    // What --help shows in place of "NAME VALUE", for a row that stands for several
    // options ("--error RULE, --warn RULE, --ignore RULE", the others' rows left out of
    // --help); empty: "NAME VALUE".
    std::string label = {};
};

// A row of --help that is no option (the actions of frames).
struct HelpRow {
    std::string label; // "move ITEMFOLDER --by DX,DY"
    std::string help;
};

// A command: its options, its other arguments, and what --help says around them.
struct CommandTable {
    std::string name;             // "check"
    std::string usage;            // what follows "Usage: zarvel-cli ", with its line ends
    std::string about;            // what the command does, with its line ends
    std::vector<HelpRow> actions; // listed under "Actions:" before the options
    std::vector<OptionRow> options;
    // Called for each argument that is no option, in order; fails with UsageError.
    std::function<void(const std::string& operand)> operand;
    // Called after the last argument: what must be given, what must go together.
    std::function<void()> finish;
};

// Reads a command's arguments (those after the command's name, and in frames after the
// action) by its table: each option given calls its row's read, in the order given, then
// each other argument calls operand, then finish runs. An option takes the next argument
// as its value whatever it is; "--name=" gives an empty value. Fails with UsageError:
// "unknown option 'ARG'" for an argument that begins with '-' and names no option (also
// "--name=VALUE" of an option that takes none), "option 'NAME' requires an argument" for
// an option last without its value, and those of the rows' functions.
void readArguments(const CommandTable& table, const std::vector<std::string>& args);

// The rows of the table's options as --help lists them: "  --name VALUE", its text from
// column 24 (or on the next line when the name reaches that far), each further line of it
// indented as far.
std::string optionRows(const CommandTable& table);
// The same layout for rows that are no options.
std::string helpRows(const std::vector<HelpRow>& rows);

// The text of a failed command line: throws UsageError of the command.
[[noreturn]] void failUsage(const std::string& command, const std::string& text);

} // namespace zarvel::cli
