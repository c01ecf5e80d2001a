/*
 * Brings the process up in a fixed order, runs the Qt event loop around one HeadlessRun, and takes
 * it down again. Translations come first because later texts use them, and the last-resort line is
 * stored before the crash handlers that may print it. Signals reach the run as Qt signals:
 * termination finishes it and quits the loop, a hangup reloads its settings.
 */
#include "headless/runheadless.h"

#include "common/uitranslation.h"
#include "headless/consoletext.h"
#include "headless/headlessoptions.h"
#include "headless/headlessrun.h"
#include "input/evdevlibrary.h"
#include "mount/stop/crashstop.h"
#include "mount/stop/motionguard.h"
#include "mount/stop/terminationsignals.h"

#include <QCoreApplication>

namespace {

HeadlessRun::Options run_options(const HeadlessOptions &options)
{
    return {options.settings_folder(), options.state_folder(), options.host(), options.port(),
            options.forget_mouse()};
}

} // namespace

int run_headless(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList languages = UiTranslation::preferred_languages();
    UiTranslation::install(app, languages);
    UiTranslation::install_qt(app, languages);
    HeadlessOptions options;
    // An early answer leaves before any handler is installed or libevdev is loaded.
    if (const std::optional<int> exit_code = options.answer_early(QCoreApplication::arguments()))
        return *exit_code;
    // Prepared now: the handlers may neither translate nor allocate.
    MotionGuard::set_last_resort_line(ConsoleText::plain(HeadlessRun::last_resort_text()).toUtf8() +
                                      '\n');
    install_crash_stop();
    TerminationSignals termination(nullptr, TerminationSignals::Hangup::Reloads);
    EVDEV_AVAILABLE = EvdevLibrary::load();
    if (!EVDEV_AVAILABLE) {
        ConsoleText::say(HeadlessRun::evdev_missing_text());
        return 1;
    }
    int exit_code = 0;
    {
        HeadlessRun run(run_options(options));
        QObject::connect(&termination, &TerminationSignals::termination_requested, &run,
                         [&run](int signal_number) {
                             ConsoleText::say(HeadlessRun::ending_text(signal_number));
                             // Control is ended while run still exists; quit() then makes exec()
                             // return.
                             run.finish();
                             QCoreApplication::quit();
                         });
        QObject::connect(&termination, &TerminationSignals::reload_requested, &run,
                         &HeadlessRun::reload_settings);
        run.start();
        exit_code = app.exec();
    }
    // The block above has closed, so run is already destroyed when the signal is raised again.
    termination.reraise();
    return exit_code;
}
