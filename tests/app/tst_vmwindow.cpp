// The real window with real kernel input devices (uinput, inside the VM) and the real INDI
// telescope simulator: choosing the mouse by clicking it, driving the mount with it, stopping,
// closing, and the hand-over between detection and control.
#include <QApplication>

#include "app/ulvasproxygui.h"
#include "blackholeserver.h"
#include "closedport.h"
#include "control/mousecapturethread.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "input/mousedetectthread.h"
#include "input/mouselocator.h"
#include "modalanswerer.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "windowtest.h"
#include "workingdirectory.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString IDLE_TEXT = QStringLiteral("Külső egér kiválasztása");
const QString DETECTING_TEXT = QStringLiteral("Kattints a kívánt egérrel... (15 mp)");
const QString GONE_TEXT = QStringLiteral("AZ EGÉR ELTŰNT, VÁROK RÁ…");

} // namespace

class VmWindowTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(EvdevLibrary::load());
        EVDEV_AVAILABLE = true;
    }
    void init()
    {
        QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
        open_window();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_answerer.reset();
        m_dir.reset();
        m_mouse.destroy();
    }

    void choose_the_mouse_and_drive_the_simulator()
    {
        IndiServerFixture server;
        const QString failure = server.start();
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));

        _chooseByClicking(m_mouse);
        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("Siker"));
        QCOMPARE(m_answerer->boxes[0].text,
                 QStringLiteral("Egér kiválasztva:\n") + m_mouse.devnode());
        QCOMPARE(m_window->mouse_path, m_mouse.devnode());
        QCOMPARE(m_window->lbl_mouse_hwid->text(), QStringLiteral("Kiválasztott eszköz path:\n") +
                                                       m_mouse.devnode() +
                                                       QStringLiteral("\nMirvalo test mouse"));
        QCOMPARE(m_dir->configText(), QStringLiteral("[Settings]\ndevice_name = Skywatcher Alt-Az\n"
                                                     "external_mouse_path = %1\n"
                                                     "external_mouse_id = bus=0003 vendor=0000 "
                                                     "product=0000 phys= "
                                                     "name=Mirvalo%20test%20mouse\n\n")
                                          .arg(m_mouse.devnode()));

        m_window->txt_port->setText(QString::number(server.port()));
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QCOMPARE(m_window->lbl_slew_name->text(), QStringLiteral("Find"));
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));

        // Left held: west until released.
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "On"),
                 qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: NYUGAT / BALRA"));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"),
                 qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: ÁLL (Stop)"));

        // Quick second right click, held: south.
        QCOMPARE(m_mouse.press(BTN_RIGHT), 0);
        QCOMPARE(m_mouse.release(BTN_RIGHT), 0);
        QCOMPARE(m_mouse.press(BTN_RIGHT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_NS", "MOTION_SOUTH", "On"),
                 qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: DÉL / LE"));
        QCOMPARE(server.property("TELESCOPE_MOTION_WE").value("MOTION_EAST"),
                 QStringLiteral("Off"));
        QCOMPARE(m_mouse.release(BTN_RIGHT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_NS", "MOTION_SOUTH", "Off"),
                 qPrintable(m_failure));

        // Wheel click: tracking on.
        QCOMPARE(m_mouse.press(BTN_MIDDLE), 0);
        QCOMPARE(m_mouse.release(BTN_MIDDLE), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_TRACK_STATE", "TRACK_ON", "On"),
                 qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_tracking->text(),
                     QStringLiteral("Követés (Tracking): BEKAPCSOLVA"));
        QCOMPARE(m_window->lbl_tracking->styleSheet(),
                 QStringLiteral("font-size: 13px; font-weight: bold; color: #a6e3a1;"));

        // Wheel turns step through the simulator's own rates.
        QCOMPARE(m_mouse.wheel(1), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_SLEW_RATE", "4x", "On"), qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_slew_name->text(), QStringLiteral("Max"));
        QCOMPARE(m_mouse.wheel(-1), 0);
        QCOMPARE(m_mouse.wheel(-1), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_SLEW_RATE", "2x", "On"), qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_slew_name->text(), QStringLiteral("Centering"));

        // Esc with the left button held: control stops and the mount does not keep moving.
        // Well past the double-click time since the last left release, so this press is west.
        QTest::qWait(500);
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "On"),
                 qPrintable(m_failure));
        // Pressed while the start button has the keyboard focus: the button ignores Esc, so it
        // reaches the window.
        m_window->btn_toggle->setFocus();
        QTest::keyClick(m_window->btn_toggle, Qt::Key_Escape);
        QVERIFY(!m_window->control_running());
        _verifyStoppedLook();
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"),
                 qPrintable(m_failure));
        QVERIFY(QTest::qWaitFor([&] { return !m_mouse.grabbed(); }, 10000));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);

        // A second Esc does nothing.
        MouseCaptureThread *stopped = m_window->mouse_thread();
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(m_window->mouse_thread(), stopped);
        _verifyStoppedLook();
        QCOMPARE(m_answerer->boxes.size(), 1);
        // Tracking stays as the proxy believes it, across the stop.
        QCOMPARE(m_window->lbl_tracking->text(), QStringLiteral("Követés (Tracking): BEKAPCSOLVA"));
    }

    // The mount line tells what the mount does with the button held. Parked, the simulator
    // refuses the motion with a warning, shown in red, while the direction line names the
    // command sent; unparked, the axis moves while the button is held and stops on release.
    void mount_line_shows_refusal_and_motion()
    {
        IndiServerFixture server;
        QVERIFY2(_targetSimulator(server), qPrintable(m_failure));
        emit m_window->txt_port->editingFinished();
        server.set_property(QStringLiteral("TELESCOPE_PARK.PARK=On"));
        // The simulator slews to its park position first: bounded generously for the VM.
        QTRY_COMPARE_WITH_TIMEOUT(server.property_state(QStringLiteral("TELESCOPE_PARK")),
                                  QStringLiteral("Ok"), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->lbl_mount->text().section(QLatin1Char(' '), 0, 1),
                                  QStringLiteral("Mechanika: PARKOLVA"), 10000);
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));

        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_window->lbl_mount->text().contains(
                             QStringLiteral("Please unpark the mount"));
                     },
                     10000),
                 qPrintable(m_window->lbl_mount->text()));
        QVERIFY2(m_window->lbl_mount->styleSheet().contains(QStringLiteral("#f38ba8")),
                 qPrintable(m_window->lbl_mount->styleSheet()));
        QCOMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: NYUGAT / BALRA"));
        QCOMPARE(server.property(QStringLiteral("TELESCOPE_MOTION_WE")).value("MOTION_WEST"),
                 QStringLiteral("Off"));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QTRY_COMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: ÁLL (Stop)"));

        server.set_property(QStringLiteral("TELESCOPE_PARK.UNPARK=On"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->lbl_mount->text().startsWith(QStringLiteral("Mechanika: ÁLL")), 30000);
        // Past the double-click time since the release, so this press is west again.
        QTest::qWait(500);
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "On"),
                 qPrintable(m_failure));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->lbl_mount->text().startsWith(QStringLiteral("Mechanika: MOZOG (K-NY)")),
            10000);
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"),
                 qPrintable(m_failure));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->lbl_mount->text().startsWith(QStringLiteral("Mechanika: ÁLL")), 10000);
    }

    // The saved node now belongs to a keyboard (the mouse was replugged and got another number):
    // the keyboard is left alone, the mouse is found by its identity, shown and saved.
    void mouse_found_again_under_another_number()
    {
        VirtualDevice keyboard;
        QCOMPARE(keyboard.create(VirtualDevice::keyboard()), 0);
        const std::optional<DeviceIdentity> identity = MouseLocator::identify(m_mouse.devnode());
        QVERIFY(identity);
        close_window();
        m_dir = std::make_unique<WorkingDirectory>();
        QFile config(m_dir->path() + QStringLiteral("/config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Settings]\ndevice_name = Skywatcher Alt-Az\n"
                                    "external_mouse_path = %1\nexternal_mouse_id = %2\n\n")
                         .arg(keyboard.devnode(), identity->to_text())
                         .toUtf8());
        config.close();
        m_answerer = std::make_unique<ModalAnswerer>();
        m_window = std::make_unique<UlvasProxyGUI>();
        m_answerer->boxes.clear();

        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        QVERIFY(!keyboard.grabbed());
        QTRY_COMPARE(m_window->mouse_path, m_mouse.devnode());
        QVERIFY(m_window->lbl_mouse_hwid->text().contains(m_mouse.devnode()));
        QVERIFY(m_dir->configText().contains(QStringLiteral("external_mouse_path = ") +
                                             m_mouse.devnode()));
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    // The mouse drops out while it drives the mount: the mount stops, control waits without a
    // box, and takes the same mouse back under its new number, which the window shows and saves.
    // config.ini holds no identity: the worker knows the mouse it grabbed.
    void unplug_waits_and_takes_the_mouse_back()
    {
        IndiServerFixture server;
        QVERIFY2(_targetSimulator(server), qPrintable(m_failure));
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        const QString saved = m_mouse.devnode();
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "On"),
                 qPrintable(m_failure));

        m_mouse.destroy();
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"),
                 qPrintable(m_failure));
        QTRY_COMPARE(m_window->lbl_direction->text(), "Irány: " + GONE_TEXT);
        QVERIFY(m_window->control_running());

        VirtualDevice keyboard;
        QCOMPARE(keyboard.create(VirtualDevice::keyboard()), 0);
        QCOMPARE(keyboard.devnode(), saved);
        QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
        QTRY_COMPARE(m_window->mouse_path, m_mouse.devnode());
        QTRY_COMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: ÁLL (Stop)"));
        QVERIFY(m_window->lbl_mouse_hwid->text().contains(m_mouse.devnode()));
        QVERIFY(m_dir->configText().contains(QStringLiteral("external_mouse_path = ") +
                                             m_mouse.devnode()));
        QVERIFY(!keyboard.grabbed());
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "On"),
                 qPrintable(m_failure));
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        QVERIFY2(_waitMount(server, "TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"),
                 qPrintable(m_failure));

        // Gone again: Esc still ends control while it waits.
        m_mouse.destroy();
        QTRY_COMPARE(m_window->lbl_direction->text(), "Irány: " + GONE_TEXT);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(!m_window->control_running());
        _verifyStoppedLook();
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    void close_while_control_runs_releases_the_mouse()
    {
        m_window->mouse_path = m_mouse.devnode();
        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        QPointer<MouseCaptureThread> worker = m_window->mouse_thread();

        QVERIFY(m_window->close());
        QVERIFY(worker && worker->isFinished());
        QVERIFY(!m_mouse.grabbed());
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    // Esc while the night switch holds the keyboard: the switch leaves it to the window, which
    // stops control; the look stays as it was.
    void esc_on_the_night_switch_stops_control()
    {
        m_window->mouse_path = m_mouse.devnode();
        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        m_window->btn_night->setFocus();
        QVERIFY(m_window->btn_night->hasFocus());
        QTest::keyClick(m_window->btn_night, Qt::Key_Escape);
        QVERIFY(!m_window->control_running());
        QVERIFY(QTest::qWaitFor([&] { return !m_mouse.grabbed(); }, 10000));
        QVERIFY(!m_window->btn_night->isChecked());
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    // The worker is still inside a mount command when the 2000 ms wait ends: the window looks
    // stopped, the next click stops again, and only after the worker ended does a click start.
    void stop_while_worker_sends_slow_command()
    {
        BlackHoleServer silent;
        QVERIFY(silent.port() != 0);
        m_window->mouse_path = m_mouse.devnode();
        m_window->txt_port->setText(QString::number(silent.port()));
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        MouseCaptureThread *worker = m_window->mouse_thread();

        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QTest::qWait(200);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // The server swallows the stop too: the window says so instead of "LEÁLLÍTVA".
        _verifyStoppedLook(MouseCaptureThread::stop_pending_text());
        QVERIFY2(m_window->control_running(), "the worker should still wait on the network");

        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QCOMPARE(m_window->mouse_thread(), worker);
        _verifyStoppedLook(MouseCaptureThread::stop_pending_text());

        QTRY_VERIFY_WITH_TIMEOUT(!m_window->control_running(), 15000);
        QTRY_COMPARE(m_window->lbl_direction->text(),
                     QStringLiteral("Irány: ") + MouseCaptureThread::stop_undelivered_text());
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(m_window->mouse_thread() != worker);
        QVERIFY(m_window->control_running());
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    }

    void close_waits_for_worker_in_slow_command()
    {
        BlackHoleServer silent;
        m_window->mouse_path = m_mouse.devnode();
        m_window->txt_port->setText(QString::number(silent.port()));
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        QPointer<MouseCaptureThread> worker = m_window->mouse_thread();

        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QTest::qWait(200);
        QVERIFY(m_window->close());
        QVERIFY(worker && worker->isFinished());
        QVERIFY(!m_mouse.grabbed());
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    }

    // A detection that was waiting when control started ends during the run: the button comes
    // back, and a click on it only says that control runs.
    void detection_ending_during_control()
    {
        VirtualDevice second;
        QCOMPARE(second.create(VirtualDevice::mouse()), 0);
        m_window->mouse_path = m_mouse.devnode();
        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));

        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QCOMPARE(m_window->btn_detect_mouse->text(), DETECTING_TEXT);
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        QVERIFY(!m_window->btn_detect_mouse->isEnabled());

        _clickUntilBox(second);
        QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("Siker"));
        QCOMPARE(m_window->mouse_path, second.devnode());
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QCOMPARE(m_window->btn_detect_mouse->text(), IDLE_TEXT);
        // The running worker keeps its mouse.
        QCOMPARE(m_window->mouse_thread()->target_device_path, m_mouse.devnode());
        QVERIFY(m_window->control_running());

        MouseDetectThread *finished = m_window->detect_thread;
        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QCOMPARE(m_answerer->boxes.size(), 2);
        QCOMPARE(m_answerer->boxes[1].title, QStringLiteral("Vezérlés fut"));
        QCOMPARE(m_answerer->boxes[1].text,
                 QStringLiteral("Állítsd le a vezérlést (ESC), mielőtt új egeret választanál ki!"));
        QCOMPARE(m_answerer->boxes[1].icon, QMessageBox::Information);
        QCOMPARE(m_window->detect_thread, finished);
    }

    // Control started and stopped during a detection leaves the button enabled while the first
    // detection still waits; a click replaces that detection with a fresh one.
    void new_detection_replaces_the_waiting_one()
    {
        m_window->mouse_path = m_mouse.devnode();
        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));
        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QPointer<MouseDetectThread> first = m_window->detect_thread;
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
        m_window->toggle_proxy();
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QCOMPARE(m_window->btn_detect_mouse->text(), DETECTING_TEXT);
        QVERIFY(first && first->isRunning());

        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QVERIFY(m_window->detect_thread != first.data());
        QVERIFY(!m_window->btn_detect_mouse->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);

        _clickUntilBox(m_mouse);
        QTest::qWait(500);
        QCOMPARE(m_answerer->titles(), QStringList({"Siker"}));
    }

    void close_interrupts_detection()
    {
        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QPointer<MouseDetectThread> detection = m_window->detect_thread;
        QTest::qWait(300);
        QVERIFY(m_window->close());
        QVERIFY(detection && detection->isFinished());
        QVERIFY(m_answerer->boxes.isEmpty());
    }

private:
    // Waits until the simulator shows the value; otherwise m_failure tells what it and the
    // window show a moment later.
    bool _waitMount(const IndiServerFixture &server, const QString &property,
                    const QString &element, const QString &value)
    {
        if (server.wait_for(property, element, value))
            return true;
        QTest::qWait(1000);
        QStringList parts;
        const QMap<QString, QString> values = server.property(property);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value();
        m_failure = property + QStringLiteral(": ") + parts.join(QLatin1Char(' ')) +
                    QStringLiteral("; window: ") + m_window->lbl_direction->text() +
                    QStringLiteral("; boxes: ") + m_answerer->titles().join(QLatin1Char(','));
        return false;
    }

    // The simulator started, and the window set to drive it with our mouse.
    bool _targetSimulator(IndiServerFixture &server)
    {
        m_failure = server.start();
        if (!m_failure.isEmpty())
            return false;
        m_window->mouse_path = m_mouse.devnode();
        m_window->txt_port->setText(QString::number(server.port()));
        return true;
    }

    // Clicks the device until the running detection reports (it may not have opened it yet).
    void _clickUntilBox(VirtualDevice &device)
    {
        const int before = m_answerer->boxes.size();
        QVERIFY(QTest::qWaitFor(
            [&] {
                device.press(BTN_LEFT);
                device.release(BTN_LEFT);
                return m_answerer->waitForBoxes(before + 1, 300);
            },
            15000));
    }

    void _chooseByClicking(VirtualDevice &device)
    {
        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QVERIFY(!m_window->btn_detect_mouse->isEnabled());
        QCOMPARE(m_window->btn_detect_mouse->text(), DETECTING_TEXT);
        _clickUntilBox(device);
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QCOMPARE(m_window->btn_detect_mouse->text(), IDLE_TEXT);
    }

    void _verifyStoppedLook(const QString &direction = QStringLiteral("LEÁLLÍTVA"))
    {
        QCOMPARE(m_window->btn_toggle->text(), QStringLiteral("Vezérlés Indítása"));
        QCOMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: ") + direction);
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QVERIFY(m_window->txt_device_name->isEnabled());
        QVERIFY(m_window->txt_host->isEnabled());
        QVERIFY(m_window->txt_port->isEnabled());
    }

    QString m_failure;
    VirtualDevice m_mouse;
};

MIRVALO_UINPUT_TEST_GUI_MAIN(VmWindowTest)
#include "tst_vmwindow.moc"
