// Start-up: the session log first, then the application "Zarvelpix" and its main window.
#include "core/PTools.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRuntimeErrorInOut = 217;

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
    // Beyond a file-size limit a write then fails with EFBIG, and the save reports
    // "Stream write error" instead of the signal ending the program with the edits.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        zarvel::core::startSessionLog();
    } catch (const std::exception&) {
        failStartUp(argc, argv);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarvelpix"));
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(zarvel::core::programPath(), dialogs);
    form.show();
    return app.exec();
}
