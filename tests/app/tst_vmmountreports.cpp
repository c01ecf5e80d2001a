// While control runs, another client (indi_setprop) changes the mount: the wheel of the real
// window's mouse (uinput, inside the VM) then goes on from what the real telescope simulator has,
// not from what Mirvalo last sent.
#include <QApplication>

#include "app/ulvasproxygui.h"
#include "control/devicemonitor.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <linux/input.h>

namespace {

constexpr int WAIT_MS = 20000;

} // namespace

class VmMountReportsTest final : public WindowTest
{
    Q_OBJECT

private slots:
    // Control running on the real mouse, from the watch of a fresh simulator.
    void init()
    {
        m_server = std::make_unique<IndiServerFixture>();
        const QString failure = m_server->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        EVDEV_AVAILABLE = EvdevLibrary::load();
        QVERIFY(EVDEV_AVAILABLE);
        QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
        open_window(m_server->device_name(), m_mouse.devnode());
        m_window->txt_port->setText(QString::number(m_server->port()));
        emit m_window->txt_port->editingFinished();
        const DeviceMonitor *view = m_window->findChild<DeviceMonitor *>();
        QVERIFY(QTest::qWaitFor([&] { return view->report().holds_definitions(); }, WAIT_MS));
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, WAIT_MS));
    }

    void cleanup()
    {
        close_window();
        m_mouse.destroy();
        m_server.reset();
    }

    void wheel_goes_on_from_the_mount_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("click"); // the wheel's click, else one step up
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("element");
        // Control starts at 3x: one step up from Mirvalo's own rate would be 4x.
        QTest::newRow("slew rate") << "TELESCOPE_SLEW_RATE.1x=On"
                                   << "lbl_slew_name"
                                   << "Guide" << false << "TELESCOPE_SLEW_RATE"
                                   << "2x";
        // Control starts with tracking off: Mirvalo's own toggle would turn it on.
        QTest::newRow("tracking") << "TELESCOPE_TRACK_STATE.TRACK_ON=On"
                                  << "lbl_tracking"
                                  << "Követés (Tracking): BEKAPCSOLVA" << true
                                  << "TELESCOPE_TRACK_STATE"
                                  << "TRACK_OFF";
    }

    void wheel_goes_on_from_the_mount()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(bool, click);
        QFETCH(QString, property);
        QFETCH(QString, element);
        QVERIFY(m_window->control_running());
        m_server->set_property(assignment);
        const QLabel *line = m_window->findChild<QLabel *>(label);
        QVERIFY(QTest::qWaitFor([&] { return line->text() == shown; }, WAIT_MS));
        if (click) {
            QCOMPARE(m_mouse.press(BTN_MIDDLE), 0);
            QCOMPARE(m_mouse.release(BTN_MIDDLE), 0);
        } else {
            QCOMPARE(m_mouse.wheel(1), 0);
        }
        QVERIFY2(m_server->wait_for(property, element, QStringLiteral("On")),
                 qPrintable(_values(property)));
    }

private:
    QString _values(const QString &property) const
    {
        QStringList parts;
        const QMap<QString, QString> values = m_server->property(property);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value();
        return property + QStringLiteral(": ") + parts.join(QLatin1Char(' '));
    }

    std::unique_ptr<IndiServerFixture> m_server;
    VirtualDevice m_mouse;
};

MIRVALO_UINPUT_TEST_GUI_MAIN(VmMountReportsTest)
#include "tst_vmmountreports.moc"
