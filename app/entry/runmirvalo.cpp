#include "app/entry/runmirvalo.h"

#include "app/entry/commandline.h"
#include "app/entry/uitranslation.h"
#include "app/ulvasproxygui.h"
#include "input/evdevlibrary.h"
#include "mount/stop/crashstop.h"
#include "mount/stop/terminationsignals.h"

#include <QApplication>

int run_mirvalo(int argc, char *argv[], const std::function<void(UlvasProxyGUI &)> &on_shown)
{
    if (const std::optional<int> exit_code = CommandLine::answer_early(argc, argv))
        return *exit_code;
    QApplication app(argc, argv);
    UiTranslation::install(app);
    if (const std::optional<int> exit_code = CommandLine::apply(QApplication::arguments()))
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
