#include "app/entry/runmirvalo.h"

#include "app/entry/commandline.h"
#include "app/ulvasproxygui.h"
#include "common/uitranslation.h"
#include "input/evdevlibrary.h"
#include "mount/stop/crashstop.h"
#include "mount/stop/terminationsignals.h"

#include <QApplication>

namespace {

// The language of the window, the command line and the console lines, and Qt's own texts in it.
void install_language(QCoreApplication &app)
{
    const QStringList languages = UiTranslation::preferred_languages();
    UiTranslation::install(app, languages);
    UiTranslation::install_qt(app, languages);
}

// Help, version and a bad option are answered before the window system is touched, so that
// they work without a display.
std::optional<int> answer_without_display(int &argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    install_language(core);
    return CommandLine::answer_early(QCoreApplication::arguments());
}

} // namespace

int run_mirvalo(int argc, char *argv[], const std::function<void(UlvasProxyGUI &)> &on_shown)
{
    if (const std::optional<int> exit_code = answer_without_display(argc, argv))
        return *exit_code;
    QApplication app(argc, argv);
    install_language(app);
    CommandLine::Server server;
    if (const std::optional<int> exit_code = CommandLine::apply(QApplication::arguments(), &server))
        return *exit_code;
    install_crash_stop();
    TerminationSignals termination;
    // Closing every window (a message box too) takes the window's own way out: control stopped,
    // the mount stopped, then the event loop ends.
    QObject::connect(&termination, &TerminationSignals::termination_requested, &app, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    EVDEV_AVAILABLE = EvdevLibrary::load();
    int exit_code = 0;
    {
        UlvasProxyGUI window;
        // Before the window's first look at the server, which its constructor queued.
        server.fill(window);
        // A signal during a start-up notice has already closed the window.
        if (!termination.received()) {
            window.show();
            if (on_shown)
                on_shown(window);
            exit_code = app.exec();
        }
    }
    termination.reraise();
    return exit_code;
}
