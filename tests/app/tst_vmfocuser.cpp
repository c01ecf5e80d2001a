// The focuser on the side buttons of a real (uinput) mouse, inside the VM: the real window and the
// real program step the focuser simulator, named otherwise than by default, beside the telescope
// simulator on one indiserver. The mount never moves.
#include "app/ulvasproxygui.h"
#include "childprocess.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "windowtest.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <csignal>
#include <linux/input.h>
#include <sys/wait.h>

namespace {

// Drives the focuser with a virtual mouse and reads the outcome from the INDI server instead of
// from the window, so the whole path from button to device is covered. The server starts once and
// is shared by all tests; the mouse is created for each test and destroyed in cleanup. Two tests
// run the window inside this process, while the SIGTERM test starts the program as a child with
// its own config folder. Positions carry over between tests, so each check is relative to a
// position read just before.
constexpr int WAIT_MS = 20000;
const QString MOUNT = QStringLiteral("Távcső V");
const QString FOCUSER = QStringLiteral("Fókusz V");

// Starts from the plain mouse and adds the two side buttons. The kernel passes on only those
// events that a device has declared, so without these entries the presses would never arrive.
VirtualDevice::Description mouse_with_side_buttons()
{
    VirtualDevice::Description description = VirtualDevice::mouse();
    description.name = QStringLiteral("Mirvalo test mouse with side buttons");
    description.capabilities.append({EV_KEY, BTN_SIDE});
    description.capabilities.append({EV_KEY, BTN_EXTRA});
    return description;
}

} // namespace

class VmFocuserTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(EvdevLibrary::load());
        EVDEV_AVAILABLE = true;
        // start returns the reason for a failure as text; an empty string means that the server
        // runs.
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanup()
    {
        // The window goes first, while the mouse it has grabbed still exists.
        close_window();
        m_mouse.destroy();
    }

    // Held out the position rises, released it settles, held in it falls; the wheel while held
    // changes the step shown; the mount stays still.
    void side_buttons_step_the_focuser()
    {
        _start_window(mouse_with_side_buttons());
        const double start = _position();
        QCOMPARE(m_mouse.press(BTN_EXTRA), 0);
        // With a start of 50000, for example, this waits until the position is above 50200.
        QVERIFY(QTest::qWaitFor([&] { return _position() > start + 200; }, WAIT_MS));
        QCOMPARE(m_mouse.wheel(1), 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_window->lbl_focuser->text().contains(QStringLiteral("Lépés: 200")); },
            WAIT_MS));
        QCOMPARE(m_mouse.release(BTN_EXTRA), 0);
        // Two readings a second apart must be equal: after the release no further step may follow.
        // The settled value is also the base for the way back in.
        const double out = _settled_position();
        QTest::qWait(1000);
        QCOMPARE(_position(), out);
        QCOMPARE(m_mouse.press(BTN_SIDE), 0);
        QVERIFY(QTest::qWaitFor([&] { return _position() < out - 200; }, WAIT_MS));
        QCOMPARE(m_mouse.release(BTN_SIDE), 0);
        const double in = _settled_position();
        QTest::qWait(1000);
        QCOMPARE(_position(), in);
        _verify_mount_still();
    }

    void mouse_without_side_buttons_is_told()
    {
        _start_window(VirtualDevice::mouse());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_window->lbl_focuser->text().contains(
                    QStringLiteral("Ennek az egérnek nincs oldalsó gombja!"));
            },
            WAIT_MS));
        // Control is running here, yet the name field must stay usable because this mouse cannot
        // step the focuser.
        QVERIFY(m_window->txt_focuser_name->isEnabled());
    }

    // SIGTERM while a side button holds the focuser stepping: the real program ends with its
    // usual status and the focuser stands.
    void sigterm_while_held_leaves_the_focuser_stopped()
    {
        // Created before the config is written, since the device node that goes into the file is
        // known only now.
        QCOMPARE(m_mouse.create(mouse_with_side_buttons()), 0);
        QTemporaryDir folder;
        QFile config(folder.filePath(QStringLiteral("config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n\n")
                         .arg(MOUNT, m_mouse.devnode())
                         .toUtf8());
        // Closing writes out what is still buffered; the child must find both files complete when
        // it starts.
        config.close();
        QFile preferences(folder.filePath(QStringLiteral("mirvalo-preferences.json")));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write(QStringLiteral("{\"focuser_name\": \"%1\"}").arg(FOCUSER).toUtf8());
        preferences.close();
        ChildProcess program;
        QVERIFY(program.start(
            QStringLiteral(DRIVEN_MIRVALO), folder.path(),
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
             {QStringLiteral("MIRVALO_TEST_PORT"), QString::number(m_server.port())}}));
        // The grab is the sign that the child has read its config and taken control. A press sent
        // earlier could be lost.
        QVERIFY2(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 30000),
                 "the program never took the mouse");
        const double start = _position();
        QCOMPARE(m_mouse.press(BTN_EXTRA), 0);
        QVERIFY(QTest::qWaitFor([&] { return _position() > start + 200; }, WAIT_MS));
        QVERIFY(program.signal(SIGTERM));
        const int status = program.wait(30000);
        // The parent has to see a death by the signal, not an ordinary exit code. On Linux SIGTERM
        // is 15, so a plain status of 15 passes, while exit(15) gives 15 * 256 = 3840 and fails.
        // The -1 is ruled out first because it is no real wait status.
        QVERIFY2(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM,
                 qPrintable(ChildProcess::describe(status)));
        // The button is still down here and is released only after the check, so the standstill
        // cannot come from a release.
        const double stopped = _settled_position();
        QTest::qWait(1000);
        QCOMPARE(_position(), stopped);
        QCOMPARE(m_mouse.release(BTN_EXTRA), 0);
        _verify_mount_still();
    }

private:
    void _start_window(const VirtualDevice::Description &mouse)
    {
        QCOMPARE(m_mouse.create(mouse), 0);
        open_window(MOUNT, m_mouse.devnode());
        m_window->txt_port->setText(QString::number(m_server.port()));
        m_window->txt_focuser_name->setText(FOCUSER);
        // setText does not emit editingFinished as typing and leaving the field would, so it is
        // emitted by hand, after both fields are filled.
        emit m_window->txt_port->editingFinished();
        Controller *control = m_window->findChild<Controller *>();
        // Control is switched on only after the monitor has reported a focuser that can be
        // stepped, and the helper returns only once the mouse is grabbed. Presses in the tests
        // therefore meet a window that is ready for them.
        QVERIFY(QTest::qWaitFor(
            [&] { return control->focuser_monitor().report().focuser.steppable(); }, WAIT_MS));
        m_window->toggle_proxy();
        QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, WAIT_MS));
    }

    double _position() const
    {
        // A position that is not there reads as 0.
        return m_server.property_of(FOCUSER, QStringLiteral("ABS_FOCUS_POSITION"))
            .value(QStringLiteral("FOCUS_ABSOLUTE_POSITION"))
            .toDouble();
    }

    // Once the step under way has ended (each takes milliseconds on the simulator).
    double _settled_position() const
    {
        QTest::qWait(500);
        return _position();
    }

    void _verify_mount_still() const
    {
        // Looks at every switch of both motion axes; a single one that is not Off fails the test.
        for (const QString &axis :
             {QStringLiteral("TELESCOPE_MOTION_NS"), QStringLiteral("TELESCOPE_MOTION_WE")})
            for (const QString &value : m_server.property(axis))
                QCOMPARE(value, QStringLiteral("Off"));
    }

    // Both simulators run on one server under the names used above, so a command sent to the wrong
    // device would show up as a moving mount or a focuser that stands still.
    IndiServerFixture m_server{
        {{QStringLiteral("indi_simulator_telescope"), MOUNT, QStringLiteral("TELESCOPE_SLEW_RATE")},
         {QStringLiteral("indi_simulator_focus"), FOCUSER, QStringLiteral("REL_FOCUS_POSITION")}}};
    VirtualDevice m_mouse;
};

MIRVALO_UINPUT_TEST_GUI_MAIN(VmFocuserTest)
#include "tst_vmfocuser.moc"
