#pragma once

#include <string>

namespace zarvel::cli {

// Every text the program prints about its own use, kept here together so that the manual
// page can be made from the output of --help and --version. The options' rows come from
// each command's table (CommandTable.h), which its arguments are read by.
namespace help {

extern const char* const kProgram;  // "zarvel-cli"
std::string version();               // output of --version
std::string general();               // output of --help
// output of COMMAND --help ("check", "render", "new", "export", "import", "frames"), from
// the command's table
std::string command(const std::string& name);
std::string tryHelp(const std::string& command); // the hint after a usage error

} // namespace help

} // namespace zarvel::cli
