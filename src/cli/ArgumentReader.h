#pragma once

// Reading a command's arguments: the options of every command are read through this.

#include "cli/Options.h"

#include <string>
#include <utility>
#include <vector>

namespace zarvel::cli {

// "--name=value" or "--name value": the value of an option that takes one.
class ArgumentReader {
public:
    ArgumentReader(const std::vector<std::string>& args, std::string command)
        : m_args(args), m_command(std::move(command)) {}

    bool done() const { return m_next >= m_args.size(); }
    std::string next() { return m_args[m_next++]; }

    std::string valueOf(std::string& arg)
    {
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            std::string value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            return value;
        }
        if (done())
            fail("option '" + arg + "' requires an argument");
        return next();
    }

    // Splits "--name=value" so the name can be compared; the value stays for valueOf.
    static std::string nameOf(const std::string& arg)
    {
        const std::size_t equals = arg.find('=');
        return arg.rfind("--", 0) == 0 && equals != std::string::npos ? arg.substr(0, equals) : arg;
    }

    [[noreturn]] void fail(const std::string& text) const { throw UsageError(m_command, text); }

private:
    const std::vector<std::string>& m_args;
    std::string m_command;
    std::size_t m_next = 1; // after the command
};

// A whole number of at most nine digits, no sign.
bool parseInt(const std::string& text, int& value);

// "--rows FROM..TO" (either end may be left out; counted from 1) into the first and last
// row, 0 for the last meaning to the end.
void parseRows(ArgumentReader& reader, const std::string& text, int& firstRow, int& lastRow);

} // namespace zarvel::cli
