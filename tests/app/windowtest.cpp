/*
 * Sets up and tears down the window a test works on. The folder comes first because the
 * preferences and the window read from it.
 */
#include "windowtest.h"

#include "control/controller.h"
#include "control/devicemonitor.h"

#include "settings/preferences.h"

void WindowTest::open_window(const QString &device, const QString &mouse)
{
    m_dir = std::make_unique<WorkingDirectory>();
    // Without a device no config.ini is written here, and mouse is ignored.
    if (!device.isEmpty())
        m_dir->writeConfig(device, mouse);
    // The preferences file lives beside config.ini: read anew from the fresh folder.
    Preferences::reload_shared();
    // Must exist before the window, whose construction may already raise boxes.
    m_answerer = std::make_unique<ModalAnswerer>();
    m_window = std::make_unique<UlvasProxyGUI>();
    m_answerer->boxes.clear();
}

void WindowTest::close_window()
{
    // Reverse order of creation: the window goes while its folder still exists.
    m_window.reset();
    m_answerer.reset();
    m_dir.reset();
}

void WindowTest::show_mount_known(UlvasProxyGUI &window)
{
    DeviceMonitor &monitor = window.findChild<Controller *>()->monitor();
    monitor.stop_watching();
    DeviceReport report;
    report.link = DeviceReport::Link::Connected;
    report.server_heard = report.settled = report.device_known = true;
    report.driver_connected = true;
    report.tracking = false;
    monitor.take_report(report);
}
