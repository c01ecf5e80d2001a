// Start of control until the capture worker runs, with the window's watch connected: against the
// simulator and against indi_lx200generic on the fake serial mount (a driver without a tracking
// switch, on which the one-shot discovery waits for the tracking state). The worker then finds
// no mouse and ends; only the start is timed.
#include "app/ulvasproxygui.h"
#include "control/devicemonitor.h"
#include "control/mousecapturethread.h"
#include "fakeserialmount.h"
#include "indiserverfixture.h"
#include "modalanswerer.h"
#include "workingdirectory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int STARTS = 20;

void bench_starts(const char *what, IndiServerFixture &server)
{
    WorkingDirectory folder;
    folder.writeConfig(server.device_name(), QStringLiteral("/dev/input/event99"));
    ModalAnswerer answerer;
    UlvasProxyGUI window;
    window.show();
    window.txt_port->setText(QString::number(server.port()));
    window.watch_mount();
    auto *view = window.findChild<DeviceMonitor *>();
    QElapsedTimer wait;
    wait.start();
    while (!view->report().holds_definitions() && wait.elapsed() < 20000)
        QTest::qWait(20);
    std::vector<double> samples;
    for (int i = 0; i < STARTS; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.toggle_proxy();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        answerer.waitForBoxes(i + 1);
        while (window.control_running())
            QTest::qWait(10);
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-44s n=%3zu  p50 %8.2f ms  max %8.2f ms  (watch held definitions: %s)\n", what,
                samples.size(), samples[samples.size() / 2], samples.back(),
                view->report().holds_definitions() ? "yes" : "no");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    IndiServerFixture simulator;
    if (simulator.start().isEmpty())
        bench_starts("start of control, simulator", simulator);
    simulator.stop();

    FakeSerialMount mount;
    IndiServerFixture generic(QStringLiteral("Standard LX200"), QStringLiteral("indi_lx200generic"),
                              mount.start().isEmpty() ? mount.port_path() : QString());
    if (generic.start().isEmpty())
        bench_starts("start of control, LX200 generic (no tracking)", generic);
    return 0;
}
