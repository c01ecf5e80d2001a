// The real program, started with its command line, that says which server its window watches
// once the event loop runs, and ends: the fields as the command line filled them must be the
// ones watched.
#include "app/entry/runmirvalo.h"
#include "app/ulvasproxygui.h"
#include "control/controller.h"
#include "control/devicemonitor.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    return run_mirvalo(argc, argv, [](UlvasProxyGUI &window) {
        const DeviceTarget fields{window.txt_host->text(), window.txt_port->text().toLongLong(),
                                  window.txt_device_name->text()};
        std::printf("fields %s\n", qPrintable(fields.server_text()));
        std::fflush(stdout);
        const DeviceMonitor &monitor = window.findChild<Controller *>()->monitor();
        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&monitor, fields] {
            if (!monitor.watches(fields))
                return;
            std::printf("watching %s\n", qPrintable(fields.server_text()));
            QCoreApplication::exit(0);
        });
        poll->start(10);
        // A watch of other values would never match: end rather than hang.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    });
}
