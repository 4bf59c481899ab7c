#pragma once

#include <string>

namespace zarvel::cli {

// Every text the program prints about its own use, kept here together so that the manual
// page can be made from the output of --help and --version.
namespace help {

extern const char* const kProgram;  // "zarvel-cli"
std::string version();               // output of --version
std::string general();               // output of --help
std::string check();                 // output of check --help
std::string render();                // output of render --help
std::string newItem();               // output of new --help
std::string exportPng();             // output of export --help
std::string importPng();             // output of import --help
std::string frames();                // output of frames --help
std::string tryHelp(const std::string& command); // the hint after a usage error

} // namespace help

} // namespace zarvel::cli
