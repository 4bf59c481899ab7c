#pragma once

// zarvel-cli run as a user runs it, for the command-line tests: its exit status and what it
// printed on standard output and standard error.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace cli_test {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built zarvel-cli with the arguments (in `folder` when one is given) and waits
// for it to end.
inline Outcome runCli(const QStringList& args, const std::string& folder = {})
{
    QProcess process;
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QStringLiteral(ZARVEL_CLI), args);
    process.waitForFinished(120000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace cli_test
