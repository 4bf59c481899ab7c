// Start-up: --help and --version answered without a display, the session log, then the
// application "Zarvelpix" and its main window, started on a path given on the command line.
#include "core/files/PTools.h"
#include "core/files/StartArguments.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRuntimeErrorInOut = 217;
constexpr int kUsageError = 2;

std::vector<std::string> argumentsAfterProgram(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool displayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Start-up cannot go on without its session log: report the run-time error and end.
[[noreturn]] void failStartUp(int argc, char** argv)
{
    const auto location = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&zarvel::core::startSessionLog));
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %d at %08X", kRuntimeErrorInOut, location);
    std::fprintf(stderr, "%s\n", text);
    if (displayAvailable()) {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("Error"), QString::fromLatin1(text));
    }
    std::exit(kRuntimeErrorInOut);
}

} // namespace

int main(int argc, char** argv)
{
    using zarvel::core::StartArguments;
    // Help and version need no window system: answered before the platform starts.
    const StartArguments early = zarvel::core::parseStartArguments(argumentsAfterProgram(argc, argv));
    if (early.action == StartArguments::Action::Help || early.action == StartArguments::Action::Version) {
        const std::string text = early.action == StartArguments::Action::Help ? zarvel::core::helpText()
                                                                               : zarvel::core::versionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Beyond a file-size limit a write then fails with EFBIG, and the save reports
    // "Stream write error" instead of the signal ending the program with the edits.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        zarvel::core::startSessionLog();
    } catch (const std::exception&) {
        failStartUp(argc, argv);
    }

    QApplication app(argc, argv);
    // The platform's own options (-platform, -style, ...) are taken out of argv by now.
    const StartArguments start = zarvel::core::parseStartArguments(argumentsAfterProgram(argc, argv));
    if (start.action == StartArguments::Action::UsageError) {
        std::fprintf(stderr, "zarvel: %s\nUsage: zarvel [PATH]\nTry 'zarvel --help' for more information.\n",
                     start.error.c_str());
        return kUsageError;
    }
    QApplication::setApplicationName(QStringLiteral("Zarvelpix"));
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(zarvel::core::programPath(), dialogs);
    form.show();
    if (!start.path.empty())
        form.startOn(start.path);
    return app.exec();
}
