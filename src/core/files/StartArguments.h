#pragma once

#include <string>
#include <vector>

namespace zarvel::core {

// What the editor's command line asks for.
struct StartArguments {
    enum class Action {
        Run,        // start the window, on `path` when one is given
        Help,       // print helpText() and end
        Version,    // print versionText() and end
        UsageError, // print `error` and the usage line on standard error and end with status 2
    };
    Action action = Action::Run;
    std::string path;  // the item folder or file given, as bytes; empty for none
    std::string error; // what is wrong with the command line
};

// Reads the arguments that follow the program name. "--help" ("-h") and "--version" win
// wherever they stand, so they are answered before anything else starts; "--" ends the
// options, so that a path may begin with "-".
StartArguments parseStartArguments(const std::vector<std::string>& args);

std::string helpText();
std::string versionText();

// The text the file-name edit starts with for a path given on the command line: a folder
// becomes its liste.txt (Load lists the folder part of the edit's text), anything else
// stays as given; a relative path is made absolute. Bytes are kept as they are.
std::string startFileNameText(const std::string& path);

} // namespace zarvel::core
