// A stop that does not take: the real window, on a real mouse (uinput, inside the VM), drives a
// mount whose driver ignores axis stops, run by the real indiserver. Mirvalo sends the stop again,
// and the abort where the driver has one, and says so on the mount line until the axes rest.
#include "app/ulvasproxygui.h"
#include "control/devicemonitor.h"
#include "control/stopfollower.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "windowtest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <linux/input.h>
#include <memory>

namespace {

constexpr int WAIT_MS = 20000;
const QString DEVICE = QStringLiteral("Stubborn Mount");
const QString STATS = QStringLiteral("STUBBORN_STATS");
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");
const QString RED = QStringLiteral("#f38ba8");

} // namespace

class VmStopEscalationTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EVDEV_AVAILABLE = EvdevLibrary::load();
        QVERIFY(EVDEV_AVAILABLE);
    }

    void cleanup()
    {
        close_window();
        m_mouse.destroy();
        m_server.reset();
    }

    void stop_that_does_not_take_is_escalated_data()
    {
        QTest::addColumn<QString>("abort");         // STUBBORN_ABORT
        QTest::addColumn<QString>("ignored_stops"); // STUBBORN_IGNORED_STOPS
        QTest::addColumn<QString>("shown");         // the mount line once escalated
        QTest::addColumn<int>("aborts");            // the driver's count
        QTest::addColumn<bool>("rests");            // the axis is idle in the end
        QTest::newRow("abort defined") << "1"
                                       << "-1"
                                       << "A STOP nem hatott: újra elküldve, és ABORT "
                                          "(vészleállítás) elküldve!"
                                       << 1 << true;
        QTest::newRow("no abort, the second stop takes")
            << "0"
            << "1"
            << "A STOP nem hatott: újra elküldve; a meghajtónak nincs ABORT parancsa!" << 0 << true;
        QTest::newRow("no abort, no stop takes")
            << "0"
            << "-1"
            << "A STOP nem hatott: újra elküldve; a meghajtónak nincs ABORT parancsa!" << 0
            << false;
    }

    void stop_that_does_not_take_is_escalated()
    {
        QFETCH(QString, abort);
        QFETCH(QString, ignored_stops);
        QFETCH(QString, shown);
        QFETCH(int, aborts);
        QFETCH(bool, rests);
        _start_control({{QStringLiteral("STUBBORN_ABORT"), abort},
                        {QStringLiteral("STUBBORN_IGNORED_STOPS"), ignored_stops}});
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY(m_server->wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("On")));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        // The stop of both axes (each perhaps in two copies), then once more of the west one.
        QTRY_VERIFY_WITH_TIMEOUT(_stat(QStringLiteral("STOPS")) >= 3.0, WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(_stat(QStringLiteral("ABORTS")), double(aborts), WAIT_MS);
        QVERIFY(QTest::qWaitFor([&] { return m_alarms.contains(shown); }, WAIT_MS));
        const double stops = _stat(QStringLiteral("STOPS"));
        if (rests) {
            QVERIFY(m_server->wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("Off")));
            // Told until the axes rest, then the line tells the mount's state again.
            QVERIFY(QTest::qWaitFor(
                [&] { return m_window->lbl_mount->text().startsWith("Mechanika: ÁLL"); }, WAIT_MS));
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return m_window->lbl_mount->text() == shown; }, WAIT_MS),
                     qPrintable(m_window->lbl_mount->text() + QStringLiteral(" after ") +
                                m_alarms.join(QStringLiteral(" | "))));
            QVERIFY(m_window->lbl_mount->styleSheet().contains(RED));
            // Still told while the axis moves on; escalated once only.
            QTest::qWait(StopFollower::STOP_CHECK_MS + 500);
            QCOMPARE(m_window->lbl_mount->text(), shown);
            QCOMPARE(_stat(QStringLiteral("STOPS")), stops);
        }
    }

    // Control ended by the button while a button of the mouse is held: the stop sent on the way out
    // is ours too, and is escalated with control no longer running.
    void stop_at_the_end_of_control_is_escalated()
    {
        _start_control({});
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY(m_server->wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("On")));
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(!m_window->control_running());
        QTRY_COMPARE_WITH_TIMEOUT(_stat(QStringLiteral("ABORTS")), 1.0, WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(_stat(QStringLiteral("STOPS")) >= 3.0, WAIT_MS);
        QVERIFY(m_alarms.contains(QStringLiteral(
            "A STOP nem hatott: újra elküldve, és ABORT (vészleállítás) elküldve!")));
        QVERIFY(m_server->wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("Off")));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    }

    // Motion that another program started is shown, never stopped or aborted by us.
    void another_programs_motion_is_not_escalated()
    {
        _start_control({});
        m_server->set_property(QStringLiteral("TELESCOPE_MOTION_WE.MOTION_WEST=On"));
        QVERIFY(QTest::qWaitFor(
            [&] { return m_window->lbl_mount->text().startsWith("Mechanika: MOZOG (K-NY)"); },
            WAIT_MS));
        // A click of the wheel is a command of ours too, but no stop.
        QCOMPARE(m_mouse.press(BTN_MIDDLE), 0);
        QCOMPARE(m_mouse.release(BTN_MIDDLE), 0);
        QTest::qWait(StopFollower::ESCALATE_MS + 2000);
        QCOMPARE(_stat(QStringLiteral("STOPS")), 0.0);
        QCOMPARE(_stat(QStringLiteral("ABORTS")), 0.0);
        QVERIFY2(m_alarms.isEmpty(), qPrintable(m_alarms.join(QLatin1Char('\n'))));
        QVERIFY(m_window->lbl_mount->text().startsWith("Mechanika: MOZOG (K-NY)"));
    }

private:
    // What the driver counted; -1 when it could not be read.
    double _stat(const QString &element) const
    {
        bool ok = false;
        const double value = m_server->property(STATS).value(element).toDouble(&ok);
        return ok ? value : -1;
    }

    void _start_control(const QMap<QString, QString> &environment)
    {
        m_server = std::make_unique<IndiServerFixture>(DEVICE, QStringLiteral(STUBBORN_MOUNT),
                                                       QString(), STATS);
        m_server->set_driver_environment(environment);
        const QString failure = m_server->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
        open_window(DEVICE, m_mouse.devnode());
        m_window->txt_port->setText(QString::number(m_server->port()));
        emit m_window->txt_port->editingFinished();
        const DeviceMonitor *monitor = m_window->findChild<DeviceMonitor *>();
        QVERIFY(QTest::qWaitFor([&] { return monitor->report().holds_definitions(); }, WAIT_MS));
        m_alarms.clear();
        connect(monitor, &DeviceMonitor::changed, this, [this, monitor] {
            if (!monitor->alarm().isEmpty())
                m_alarms << monitor->alarm();
        });
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        const bool grabbed = QTest::qWaitFor([&] { return m_mouse.grabbed(); }, WAIT_MS);
        // What the window said instead, when the grab does not come.
        QStringList said{m_window->lbl_direction->text(), m_window->lbl_link->text()};
        for (const ModalAnswerer::Box &box : qAsConst(m_answerer->boxes))
            said << box.title + QStringLiteral(": ") + box.text;
        QVERIFY2(grabbed, qPrintable(said.join(QStringLiteral(" | "))));
    }

    std::unique_ptr<IndiServerFixture> m_server;
    VirtualDevice m_mouse;
    QStringList m_alarms; // every alarm the mount line was given, in order
};

MIRVALO_UINPUT_TEST_GUI_MAIN(VmStopEscalationTest)
#include "tst_vmstopescalation.moc"
