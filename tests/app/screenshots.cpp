// Writes a PNG of each tab of the main window: screenshot-control.png and screenshot-about.png in
// the folder given as the first argument; with "en" after it, the English window as
// screenshot-control-en.png and screenshot-about-en.png; with "night", the night look as
// screenshot-control-night.png (and -night-en). scripts/screenshots.sh runs it on an Xvfb display.
#include "app/look/nightlook.h"
#include "app/ulvasproxygui.h"
#include "common/uitranslation.h"
#include "control/devicemonitor.h"
#include "input/evdevlibrary.h"
#include "modalanswerer.h"
#include "workingdirectory.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

namespace {

bool save_tab(UlvasProxyGUI &window, int index, const QString &file)
{
    auto *tabs = qobject_cast<QTabWidget *>(window.centralWidget());
    tabs->setCurrentIndex(index);
    QTest::qWait(200);
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The mount as the simulator reports it, standing and tracking at its third rate, not whatever
// server this machine happens to run.
void show_sample_mount(UlvasProxyGUI &window)
{
    auto *view = window.findChild<DeviceMonitor *>();
    view->stop_watching();
    DeviceReport report;
    report.link = DeviceReport::Link::Connected;
    report.settled = true;
    report.device_known = true;
    report.driver_connected = true;
    report.north_south = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
    report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
    report.parked = false;
    report.tracking = true;
    report.rate_names = QStringList{QStringLiteral("1x"), QStringLiteral("2x"),
                                    QStringLiteral("3x"), QStringLiteral("4x")};
    report.rate_labels = QStringList{QStringLiteral("Guide"), QStringLiteral("Centering"),
                                     QStringLiteral("Find"), QStringLiteral("Max")};
    report.rate_index = 2;
    report.ra_hours = 5.5919;
    report.dec_degrees = 22.0145;
    view->take_report(report);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool english = arguments.removeAll(QStringLiteral("en")) > 0;
    const bool night = arguments.removeAll(QStringLiteral("night")) > 0;
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [en] [night]\n", argv[0]);
        return 2;
    }
    if (english && !UiTranslation::install(app, {QStringLiteral("en")}))
        return 1;
    NightLook::apply(night);
    const QString suffix = QLatin1String(night ? "-night" : "") +
                           QLatin1String(english ? "-en" : "") + QStringLiteral(".png");
    const QDir output(QDir(arguments[1]).absolutePath());
    EVDEV_AVAILABLE = EvdevLibrary::load();

    // A stored mouse, as after the first choice; the answerer closes a start-up notice.
    WorkingDirectory settings;
    settings.writeConfig(QStringLiteral("Skywatcher Alt-Az"), QStringLiteral("/dev/input/event5"));
    ModalAnswerer answerer;
    UlvasProxyGUI window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    show_sample_mount(window);
    const bool saved =
        save_tab(window, 0, output.filePath(QStringLiteral("screenshot-control") + suffix)) &&
        save_tab(window, 1, output.filePath(QStringLiteral("screenshot-about") + suffix));
    return saved ? 0 : 1;
}
