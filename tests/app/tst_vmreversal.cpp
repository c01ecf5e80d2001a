// Reversed axes on the real window, driven by a real (uinput) mouse against the real telescope
// simulator, inside the VM: the mount is told the opposite way on a reversed axis, a change
// while control runs waits for the next press, and the boxes are remembered for the device.
#include <QApplication>

#include "app/ulvasproxygui.h"
#include "control/devicemonitor.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "settings/preferences.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <linux/input.h>

namespace {

constexpr int WAIT_MS = 20000;
// Long enough for the simulator's position to move well past its sidereal drift.
constexpr int HOLD_MS = 2000;
const QString NS = QStringLiteral("TELESCOPE_MOTION_NS");
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");

} // namespace

class VmReversalTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EVDEV_AVAILABLE = EvdevLibrary::load();
        QVERIFY(EVDEV_AVAILABLE);
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init()
    {
        QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
        _openWindow();
    }

    void cleanup()
    {
        close_window();
        m_mouse.destroy();
        // Nothing a test left moving reaches the next one.
        QVERIFY(m_server.wait_for(NS, "MOTION_NORTH", "Off"));
        QVERIFY(m_server.wait_for(NS, "MOTION_SOUTH", "Off"));
        QVERIFY(m_server.wait_for(WE, "MOTION_WEST", "Off"));
        QVERIFY(m_server.wait_for(WE, "MOTION_EAST", "Off"));
    }

    // With E-W reversed a left press moves east (the simulator's position goes the way a plain
    // right press takes it); unticked while control runs, the next right press is east again,
    // and a plain left press goes the other way.
    void left_press_moves_east_when_reversed()
    {
        _box("chk_reverse_we")->click();
        _startControl();
        const double reversed_left = _hold(BTN_LEFT, WE, "MOTION_EAST", "MOTION_WEST",
                                           "Irány: KELET / BALRA (K-NY FORDÍTVA)");
        _box("chk_reverse_we")->click();
        const double plain_right =
            _hold(BTN_RIGHT, WE, "MOTION_EAST", "MOTION_WEST", "Irány: KELET / JOBBRA");
        const double plain_left =
            _hold(BTN_LEFT, WE, "MOTION_WEST", "MOTION_EAST", "Irány: NYUGAT / BALRA");
        const QString moved = QStringLiteral("RA moved %1 h, %2 h, %3 h")
                                  .arg(reversed_left)
                                  .arg(plain_right)
                                  .arg(plain_left);
        qInfo("%s", qPrintable(moved));
        QVERIFY2(reversed_left * plain_right > 0, qPrintable(moved));
        QVERIFY2(reversed_left * plain_left < 0, qPrintable(moved));
    }

    // With N-S reversed a quick second left click, held, moves south; its release stops.
    void reversed_double_click_hold_moves_south()
    {
        _box("chk_reverse_ns")->click();
        _startControl();
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY(m_server.wait_for(NS, "MOTION_SOUTH", "On", WAIT_MS));
        QCOMPARE(m_server.property(NS).value("MOTION_NORTH"), QStringLiteral("Off"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->lbl_direction->text(),
                                  QStringLiteral("Irány: DÉL / FEL (É-D FORDÍTVA)"), WAIT_MS);
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QVERIFY(m_server.wait_for(NS, "MOTION_SOUTH", "Off", WAIT_MS));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->lbl_direction->text(),
                                  QStringLiteral("Irány: ÁLL (Stop)"), WAIT_MS);
    }

    // Unticking while a reversed button is held: the axis keeps its way until the release, which
    // stops it as ever.
    void change_while_held_never_leaves_the_axis_moving()
    {
        _box("chk_reverse_we")->click();
        _startControl();
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY(m_server.wait_for(WE, "MOTION_EAST", "On", WAIT_MS));
        _box("chk_reverse_we")->click();
        QTest::qWait(300);
        QCOMPARE(m_server.property(WE).value("MOTION_EAST"), QStringLiteral("On"));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QVERIFY(m_server.wait_for(WE, "MOTION_EAST", "Off", WAIT_MS));
        QCOMPARE(m_server.property(WE).value("MOTION_WEST"), QStringLiteral("Off"));
    }

    // The boxes come back for the device after the window is closed and opened again (the
    // preferences file read anew, as at the next start), and another device's do not.
    void boxes_are_remembered_after_a_restart()
    {
        _box("chk_reverse_ns")->click();
        _box("chk_reverse_we")->click();
        m_window.reset();
        Preferences::reload_shared();
        m_window = std::make_unique<UlvasProxyGUI>();
        QVERIFY(_box("chk_reverse_ns")->isChecked());
        QVERIFY(_box("chk_reverse_we")->isChecked());
        m_window->txt_device_name->setText(QStringLiteral("Another Mount"));
        QVERIFY(!_box("chk_reverse_ns")->isChecked());
        QVERIFY(!_box("chk_reverse_we")->isChecked());
        // Back to the simulator: control after the restart drives it reversed.
        m_window->txt_device_name->setText(m_server.device_name());
        m_window->txt_port->setText(QString::number(m_server.port()));
        emit m_window->txt_port->editingFinished();
        _startControl();
        QCOMPARE(m_mouse.press(BTN_RIGHT), 0);
        QVERIFY(m_server.wait_for(WE, "MOTION_WEST", "On", WAIT_MS));
        QCOMPARE(m_mouse.release(BTN_RIGHT), 0);
        QVERIFY(m_server.wait_for(WE, "MOTION_WEST", "Off", WAIT_MS));
    }

private:
    void _openWindow()
    {
        open_window(m_server.device_name(), m_mouse.devnode());
        m_window->txt_port->setText(QString::number(m_server.port()));
        emit m_window->txt_port->editingFinished();
    }

    void _startControl()
    {
        const DeviceMonitor *view = m_window->findChild<DeviceMonitor *>();
        QVERIFY(QTest::qWaitFor([&] { return view->report().holds_definitions(); }, WAIT_MS));
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, WAIT_MS));
    }

    QCheckBox *_box(const char *name) const
    {
        return m_window->findChild<QCheckBox *>(QLatin1String(name));
    }

    double _ra() const
    {
        return m_server.property(QStringLiteral("EQUATORIAL_EOD_COORD"))
            .value(QStringLiteral("RA"))
            .toDouble();
    }

    // Holds button for a while: the axis's switch on is on, the other off, the direction line
    // says so; released, both are off. Returns how far the right ascension moved, in hours.
    double _hold(unsigned int button, const QString &axis, const char *on, const char *off,
                 const QString &line)
    {
        const double before = _ra();
        if (m_mouse.press(button) != 0)
            return 0;
        const bool moving = m_server.wait_for(axis, on, "On", WAIT_MS);
        const bool other_off = m_server.property(axis).value(off) == QLatin1String("Off");
        const bool shown =
            QTest::qWaitFor([&] { return m_window->lbl_direction->text() == line; }, WAIT_MS);
        QTest::qWait(HOLD_MS);
        m_mouse.release(button);
        const bool stopped = m_server.wait_for(axis, on, "Off", WAIT_MS);
        // Settled: a last position update may still come after the stop.
        QTest::qWait(500);
        const double after = _ra();
        [&] {
            QVERIFY2(moving && other_off, qPrintable(line));
            QVERIFY2(shown, qPrintable(m_window->lbl_direction->text()));
            QVERIFY(stopped);
        }();
        // Across 0 h / 24 h the short way round.
        return std::remainder(after - before, 24.0);
    }

    IndiServerFixture m_server;
    VirtualDevice m_mouse;
};

MIRVALO_UINPUT_TEST_GUI_MAIN(VmReversalTest)
#include "tst_vmreversal.moc"
