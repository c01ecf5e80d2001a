// The window's lines from the mount's own reports, against the real indiserver and telescope
// simulator, with another client (indi_setprop) changing the mount.
#include "app/look/labelstyle.h"
#include "app/servercheck.h"
#include "app/ulvasproxygui.h"
#include "blackholeserver.h"
#include "closedport.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "control/mountsafety.h"
#include "control/stopfollower.h"
#include "control/stopwatchdog.h"
#include "fakeindiserver.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "mount/indi/indinames.h"
#include "mount/ulvasmountproxy.h"
#include "windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <functional>
#include <limits>

using ReportChange = std::function<void(DeviceReport &)>;
// QtTest keeps the values of a column by their meta type, so the function type has to be declared
// before addColumn() and QFETCH can use it. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ReportChange)

namespace {

// A mouse that is expected not to exist. A start of control with it goes as far as taking over the
// mount's rates, then ends by itself with a message box, so these tests need no real mouse.
const QString GONE_MOUSE = QStringLiteral("/dev/input/event99");
// Searched for inside a label's style sheet, so it must be spelt exactly as the style writes it.
const QString RED = QStringLiteral("#f38ba8");
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");

// Waits, with the event loop running, until the label's text fits.
bool wait_for_text(QLabel *label, const std::function<bool(const QString &)> &fits,
                   int timeout_ms = 20000)
{
    // A text that fits already is accepted at once, without running the event loop. A caller that
    // waits for a change must therefore ask for something the old text does not have.
    QElapsedTimer timer;
    timer.start();
    while (!fits(label->text())) {
        if (timer.elapsed() > timeout_ms) {
            // The caller's check sees only a false, so the text that was there at the end is
            // logged here.
            qWarning("last text: %s", qPrintable(label->text()));
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// Comparing the start only lets a test name the mount's state and ignore the coordinates and the
// pier side that may follow it.
bool starts_with(QLabel *label, const QString &start, int timeout_ms = 20000)
{
    return wait_for_text(
        label, [&](const QString &text) { return text.startsWith(start); }, timeout_ms);
}

// A real indiserver whose one driver is a shell script: it writes what a serial mount's driver
// may write, bytes that are no UTF-8 included, and indiserver passes them on as they are.
class ScriptedDriverServer final
{
public:
    explicit ScriptedDriverServer(const QByteArray &script)
    {
        QFile file(m_dir.filePath(QStringLiteral("driver.sh")));
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + script);
        file.close();
        // indiserver runs the driver as a program, so the script needs the execute permission.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        // Port 0 makes the system choose a free port. The listener is closed before indiserver
        // starts, because the server has to listen on that same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the temporary folder as home, settings that the server or its driver keep under
        // HOME do not mix with the user's own.
        env.insert(QStringLiteral("HOME"), m_dir.path());
        m_server.setProcessEnvironment(env);
        // Nothing here reads the server's output, so it is thrown away and does not pile up in
        // QProcess.
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // The local socket gets a path of its own too, so this server can run beside another one
        // that uses the default path.
        m_server.start(QStringLiteral("indiserver"),
                       {QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-u"),
                        m_dir.filePath(QStringLiteral("indiserver")), file.fileName()});
        m_server.waitForStarted(5000);
    }
    // The server is asked to end first and is killed only if it has not done so within 5 seconds;
    // each step is waited for, so that no process outlives the test.
    ~ScriptedDriverServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
    // A started process does not accept connections yet, so this tries to connect until one
    // attempt succeeds. It blocks without running the event loop, and its own short connection
    // closes when the socket goes out of scope.
    bool listening() const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000 && m_server.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    quint16 port() const { return m_port; }

private:
    // Declared before the process and so destroyed after it: the script and the home folder stay
    // in place as long as the server may use them.
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace

// One simulator serves all the tests and keeps its state between them, while init() gives each
// test a new window that watches it. Changes go in through m_server, as from another client, and
// are read back from the labels or from the monitor's report. Because a failed check returns at
// once, tests that move, park or disconnect the mount mostly save what they saw, put the mount
// back, and only then check.
class MountLineTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EVDEV_AVAILABLE = EvdevLibrary::load();
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Against the simulator; the tests that make the reports by hand need only the window.
    void init()
    {
        open_window(m_server.device_name());
        m_window->txt_port->setText(QString::number(m_server.port()));
        // setText() alone does not count as a finished edit, so the signal is emitted to make the
        // window take over the port.
        emit m_window->txt_port->editingFinished();
        m_view = m_window->findChild<DeviceMonitor *>();
        m_control = m_window->findChild<Controller *>();
        // The controller gets the target directly, since several tests use its proxy without a
        // start of control and our_command() reads the target back from it.
        m_control->set_target(
            {QStringLiteral("127.0.0.1"), m_server.port(), m_server.device_name()});
        // The name of the test decides: one that starts with "line_" hands its own reports to the
        // monitor, and a running watch could overwrite them. A new test with this prefix gets no
        // live reports until it starts a watch itself.
        if (QByteArray(QTest::currentTestFunction()).startsWith("line_"))
            return m_view->stop_watching();
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ")));
        // The line can show a state before all the definitions are in, so this is waited for
        // separately; tests read rates and positions from the report straight away.
        QVERIFY(wait_for_definitions());
    }

    void cleanup() { close_window(); }

    // The rows run in this order against the same simulator and build on each other: "stopped"
    // ends the motion of "moving west", and "unparked" ends "parked", which leaves the mount at
    // rest for the next test.
    void changes_by_another_client_reach_the_labels_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("tracking on") << "TELESCOPE_TRACK_STATE.TRACK_ON=On"
                                     << "lbl_tracking"
                                     << "Követés (Tracking): BEKAPCSOLVA";
        QTest::newRow("tracking off") << "TELESCOPE_TRACK_STATE.TRACK_OFF=On"
                                      << "lbl_tracking"
                                      << "Követés (Tracking): KIKAPCSOLVA";
        // The assignment uses the name of the switch, 4x, while the window shows the label the
        // driver gives it, Max.
        QTest::newRow("slew rate") << "TELESCOPE_SLEW_RATE.4x=On"
                                   << "lbl_slew_name"
                                   << "Max";
        QTest::newRow("moving west") << "TELESCOPE_MOTION_WE.MOTION_WEST=On"
                                     << "lbl_mount"
                                     << "Mechanika: MOZOG (K-NY)";
        QTest::newRow("stopped") << "TELESCOPE_MOTION_WE.MOTION_WEST=Off"
                                 << "lbl_mount"
                                 << "Mechanika: ÁLL";
        QTest::newRow("parked") << "TELESCOPE_PARK.PARK=On"
                                << "lbl_mount"
                                << "Mechanika: PARKOLVA";
        QTest::newRow("unparked") << "TELESCOPE_PARK.UNPARK=On"
                                  << "lbl_mount"
                                  << "Mechanika: ÁLL";
    }

    void changes_by_another_client_reach_the_labels()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, label);
        QFETCH(QString, text);
        m_server.set_property(assignment);
        // The label is found by its object name, which has to equal the name in the row. The long
        // limit leaves the simulator time to drive to its park position.
        QVERIFY(starts_with(m_window->findChild<QLabel *>(label), text, 60000));
    }

    // The simulator reports its pier side: the mount line shows it below the state, as a hint.
    void pier_side_of_the_simulator_is_a_hint()
    {
        // property() maps each element to its value, so looking up the key of "On" gives the
        // switch that is set. If none is set the key is empty and the check below fails with it.
        const QString side =
            m_server.property(QStringLiteral("TELESCOPE_PIER_SIDE")).key(QStringLiteral("On"));
        QVERIFY2(side == "PIER_EAST" || side == "PIER_WEST", qPrintable(side));
        const QString hint = side == "PIER_EAST"
                                 ? QString::fromUtf8("Pillér oldal: KELET (a meghajtó szerint)")
                                 : QString::fromUtf8("Pillér oldal: NYUGAT (a meghajtó szerint)");
        // Everything after the first line break must equal the hint; the state before it may be
        // any, as earlier tests decide it.
        QVERIFY(wait_for_text(m_window->lbl_mount, [&](const QString &text) {
            return text.startsWith(QString::fromUtf8("Mechanika: ")) &&
                   text.section(QLatin1Char('\n'), 1) == hint;
        }));
        QVERIFY(!m_window->lbl_mount->styleSheet().contains(RED));
    }

    // Between control runs the next start goes on from the mount's own rate.
    void next_start_takes_the_mounts_rate()
    {
        m_server.set_property(QStringLiteral("TELESCOPE_SLEW_RATE.2x=On"));
        QVERIFY(starts_with(m_window->lbl_slew_name, QStringLiteral("Centering")));
        m_window->mouse_path = GONE_MOUSE;
        m_window->toggle_proxy();
        QVERIFY(m_answerer->waitForBoxes(1));
        // The label and the index are compared after the failed run has ended, so a reset to a
        // default rate at its end would be noticed as well.
        QTRY_VERIFY_WITH_TIMEOUT(!m_control->running(), 10000);
        QCOMPARE(m_window->lbl_slew_name->text(), QStringLiteral("Centering"));
        // The proxy counts from 0 through 1x, 2x, 3x and 4x, so 2x is index 1.
        QCOMPARE(m_window->proxy->current_rate_idx, 1);
    }

    // The simulator refuses motion while parked, with a warning: the window shows it, in red.
    void refusal_of_our_command_shows_in_red()
    {
        QVERIFY(park_at_rest());
        m_window->proxy->move_west();
        // Sending and noting are separate steps: the proxy sends the move, and the note tells the
        // monitor that a refusal of these properties answers us. Without it the warning would
        // count as another client's.
        m_view->note_command(our_command(MOTION));
        const bool refused =
            starts_with(m_window->lbl_mount, QStringLiteral("[WARNING] Please unpark"));
        // Read now, because the next noted command takes the alarm away.
        const QString style = m_window->lbl_mount->styleSheet();
        // Nothing is sent this time. Noting a newer command is enough to make the earlier refusal
        // old, and the line goes back to the mount's state.
        m_view->note_command(our_command(MOTION));
        const bool cleared =
            starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: PARKOLVA"));
        // Taken before the cleanup below switches the west motion off, which would make the check
        // on it pass in any case.
        const QMap<QString, QString> west_east = m_server.property(WE);
        // Whatever happened, the next test starts with the mount at rest.
        m_server.set_property(QStringLiteral("TELESCOPE_MOTION_WE.MOTION_WEST=Off"));
        m_server.set_property(QStringLiteral("TELESCOPE_PARK.UNPARK=On"));
        QVERIFY2(west_east.value(QStringLiteral("MOTION_WEST")) == QLatin1String("Off"),
                 "the parked simulator took the move");
        QVERIFY(refused);
        QVERIFY2(style.contains(RED), qPrintable(style));
        QVERIFY(cleared);
    }

    // The simulator, parked, refuses another client's change of the tracking mode with a warning
    // to the whole device; our slew rate step just before was answered: the warning is not ours.
    void another_clients_warning_is_not_our_answer()
    {
        QVERIFY(park_at_rest());
        const DeviceReport before = m_view->report();
        // The proxy normally gets its rates at a start of control. There is none here, so they are
        // copied from the report before set_slew_rate() picks one by index.
        m_window->proxy->slew_rate_names = before.rate_names;
        m_window->proxy->slew_rates = before.rate_labels;
        // Picks a rate that differs from the present one, 1 when it is 0 and 0 otherwise, so that
        // the server has a real change to answer.
        m_window->proxy->set_slew_rate(before.rate_index == 0 ? 1 : 0);
        m_view->note_command(our_command({IndiNames::SLEW_RATE}));
        // The position of the last set of the slew rate moves on when the server answers. Waiting
        // for it makes sure that our command is settled before the other client causes its
        // warning.
        const bool answered = wait_for_report([&](const DeviceReport &r) {
            return r.set_positions.value(IndiNames::SLEW_RATE) !=
                   before.set_positions.value(IndiNames::SLEW_RATE);
        });
        m_server.set_property(QStringLiteral("TELESCOPE_TRACK_MODE.TRACK_LUNAR=On"));
        // The count tells that a refusal is new and the text tells which one it is; either alone
        // could match something else.
        const bool warned = wait_for_report([&](const DeviceReport &r) {
            return r.refusal_count != before.refusal_count &&
                   r.refusal.contains(QLatin1String("Unpark before changing track mode"));
        });
        // Text and style are saved while the mount is still parked, since unparking changes the
        // line.
        const QString text = m_window->lbl_mount->text();
        const QString style = m_window->lbl_mount->styleSheet();
        m_server.set_property(QStringLiteral("TELESCOPE_PARK.UNPARK=On"));
        QVERIFY(answered);
        QVERIFY(warned);
        QVERIFY2(text.startsWith(QStringLiteral("Mechanika: PARKOLVA")), qPrintable(text));
        QVERIFY2(!style.contains(RED), qPrintable(style));
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ÁLL"), 60000));
    }

    // A refusal of the mount watched before is no news about the one watched now.
    void line_alarm_goes_when_the_target_changes()
    {
        DeviceReport report = defined_mount();
        m_view->note_command(our_command(MOTION));
        report.refusal = QStringLiteral("[WARNING] Please unpark the mount.");
        // The refusal is placed after the command noted above and counted as a new one, so the
        // monitor takes it as the answer to that command. The check of the label right below
        // depends on this.
        report.refusal_position += 100;
        ++report.refusal_count;
        m_view->take_report(report);
        QCOMPARE(m_window->lbl_mount->text(), report.refusal);
        // The live watch is stopped in this test, so it is the change of the target, and no new
        // report from the simulator, that has to take the alarm away.
        m_window->txt_device_name->setText(QStringLiteral("Nobody"));
        emit m_window->txt_device_name->editingFinished();
        QVERIFY(m_window->lbl_mount->text() != report.refusal);
        QVERIFY(!m_window->lbl_mount->styleSheet().contains(RED));
    }

    // The line says only what the mount's report tells.
    void line_tells_only_what_is_known_data()
    {
        QTest::addColumn<ReportChange>("change");
        QTest::addColumn<QString>("line");
        // Makes a change that sets the two coordinates and leaves the rest of the report as the
        // test prepared it.
        const auto at = [](double ra, double dec) {
            return ReportChange([ra, dec](DeviceReport &r) {
                r.ra_hours = ra;
                r.dec_degrees = dec;
            });
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Half an hour of right ascension is 30 minutes, and a quarter of a degree is 15 arc
        // minutes.
        QTest::newRow("a position") << at(5.5, -12.25)
                                    << QString::fromUtf8("Mechanika: ÁLL  RA 05:30:00  "
                                                         "Dec -12°15′00″");
        // 23.9999 h is 86399.64 s, which rounds to 86400 s, a full day. It has to be shown as
        // 00:00:00 and not as 24:00:00.
        QTest::newRow("just before 24 h is the next day's start")
            << at(23.9999, 10) << QString::fromUtf8("Mechanika: ÁLL  RA 00:00:00  Dec +10°00′00″");
        QTest::newRow("24 h is the day's start")
            << at(24, 90) << QString::fromUtf8("Mechanika: ÁLL  RA 00:00:00  Dec +90°00′00″");
        // -0.0001 degrees is -0.36 arc seconds and rounds to 0. The sign has to follow the rounded
        // value, or the line would show a negative zero.
        QTest::newRow("what rounds to no declination has no sign")
            << at(1, -0.0001) << QString::fromUtf8("Mechanika: ÁLL  RA 01:00:00  Dec +00°00′00″");
        // Numbers that cannot be a position leave the coordinates out altogether, while the state
        // before them is still shown.
        QTest::newRow("no number") << at(nan, nan) << QString::fromUtf8("Mechanika: ÁLL");
        QTest::newRow("infinite") << at(inf, -inf) << QString::fromUtf8("Mechanika: ÁLL");
        // A finite number can be unusable too: this one is far beyond what an integer count of
        // seconds can hold.
        QTest::newRow("out of range") << at(1e300, 1e300) << QString::fromUtf8("Mechanika: ÁLL");
        QTest::newRow("the pier side, on a line of its own")
            << ReportChange([](DeviceReport &r) {
                   r.ra_hours = 5.5;
                   r.dec_degrees = -12.25;
                   r.pier_side = DeviceReport::PierSide::West;
               })
            << QString::fromUtf8("Mechanika: ÁLL  RA 05:30:00  Dec -12°15′00″\n"
                                 "Pillér oldal: NYUGAT (a meghajtó szerint)");
        QTest::newRow("the pier side of a parked mount") << ReportChange([](DeviceReport &r) {
            r.parked = true;
            r.pier_side = DeviceReport::PierSide::East;
        }) << QString::fromUtf8("Mechanika: PARKOLVA\nPillér oldal: KELET (a meghajtó szerint)");
        // An axis deleted while it moved has no last state to show, so it is reset and its name is
        // listed as unknown. The line must not fall back to saying that the mount is at rest.
        QTest::newRow("a moving axis deleted") << ReportChange([](DeviceReport &r) {
            r.west_east.reset();
            r.motion_unknown = QStringList{IndiNames::MOTION_WE};
        }) << QString::fromUtf8("Mechanika: MOZGÁS ISMERETLEN (K-NY)");
        // A motion that is known comes before one that is not: the line names the moving axis and
        // leaves out the unknown one.
        QTest::newRow("a moving axis deleted, the other moving")
            << ReportChange([](DeviceReport &r) {
                   r.west_east.reset();
                   r.north_south =
                       DeviceReport::Axis{QStringLiteral("MOTION_NORTH"), QStringLiteral("Busy")};
                   r.motion_unknown = QStringList{IndiNames::MOTION_WE};
               })
            << QString::fromUtf8("Mechanika: MOZOG (É-D)");
        // The line has its own order, north-south, west-east, then slewing, although the list here
        // starts with the coordinates.
        QTest::newRow("both axes and a slew deleted on their way")
            << ReportChange([](DeviceReport &r) {
                   r.west_east.reset();
                   r.north_south.reset();
                   r.motion_unknown = QStringList{IndiNames::COORDINATES, IndiNames::MOTION_WE,
                                                  IndiNames::MOTION_NS};
               })
            << QString::fromUtf8("Mechanika: MOZGÁS ISMERETLEN (É-D K-NY ráállás)");
    }

    void line_tells_only_what_is_known()
    {
        QFETCH(ReportChange, change);
        QFETCH(QString, line);
        // The row's change is applied to a mount at rest with no coordinates and no pier side, so
        // whatever the line shows beyond that comes from the row.
        DeviceReport report = defined_mount();
        report.north_south = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
        report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
        report.parked = false;
        report.parking = report.slewing = false;
        report.ra_hours.reset();
        report.dec_degrees.reset();
        report.pier_side.reset();
        change(report);
        m_view->take_report(report);
        QCOMPARE(m_window->lbl_mount->text(), line);
        // A motion not known is a warning, not a state.
        QCOMPARE(m_window->lbl_mount->styleSheet().contains(RED),
                 line.contains(QString::fromUtf8("ISMERETLEN")));
    }

    // A serial mount's firmware writes a degree sign in Latin-1 in the first answer, and another
    // driver keeps writing such bytes to every client: the watch reads on past them.
    void bytes_that_are_no_utf8_read_on()
    {
        // The byte written as octal 260 cannot stand alone in UTF-8. The background loop sends it
        // 100 times with pauses of 0.05 s, so for at least 5 seconds, while the foreground loop
        // answers each getProperties. The doubled backslashes leave the escapes for the shell's
        // printf to turn into bytes.
        ScriptedDriverServer server(
            "( i=0; while [ $i -lt 100 ]; do\n"
            "  printf '<message message=\"Dome at 12\\260\"/>\\n'; sleep 0.05; i=$((i+1))\n"
            "done ) &\n"
            "while read -r line; do case \"$line\" in *getProperties*)\n"
            "printf '<message message=\"Focuser at 18\\260C\"/>\\n"
            "<defTextVector device=\"Latin Mount\" name=\"FIRMWARE_INFO\" state=\"Idle\" "
            "perm=\"ro\"><defText name=\"VERSION\">HC 4.2 12\\260C</defText></defTextVector>\\n"
            "<message device=\"Latin Mount\" message=\"[INFO] Motor at 12\\260C\"/>\\n"
            "<defSwitchVector device=\"Latin Mount\" name=\"CONNECTION\" state=\"Ok\" "
            "perm=\"rw\" rule=\"OneOfMany\"><defSwitch name=\"CONNECT\">On</defSwitch>"
            "<defSwitch name=\"DISCONNECT\">Off</defSwitch></defSwitchVector>\\n"
            "<defSwitchVector device=\"Latin Mount\" name=\"TELESCOPE_MOTION_WE\" "
            "state=\"Busy\" perm=\"rw\" rule=\"AtMostOne\"><defSwitch name=\"MOTION_WEST\" "
            "label=\"West \\260\">On</defSwitch><defSwitch name=\"MOTION_EAST\">Off"
            "</defSwitch></defSwitchVector>\\n';;\n"
            "esac; done\n");
        // The server must accept connections before the window is pointed at it, or the first
        // attempt of the watch would meet a closed port.
        QVERIFY(server.listening());
        m_window->txt_port->setText(QString::number(server.port()));
        m_window->txt_device_name->setText(QStringLiteral("Latin Mount"));
        emit m_window->txt_device_name->editingFinished();
        // The motion is defined after the firmware text, and its own label holds such a byte as
        // well, so this state appears only if the reader got past both.
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: MOZOG (K-NY)")));
        // The other driver's bytes go on; the link holds.
        QElapsedTimer timer;
        timer.start();
        // The link is looked at every 20 ms and not just at the end, because a watch that broke
        // off and connected again could look fine afterwards.
        while (timer.elapsed() < 2000) {
            QCOMPARE(m_view->report().link, DeviceReport::Link::Connected);
            QVERIFY2(m_window->lbl_mount->text().startsWith(QStringLiteral("Mechanika: MOZOG")),
                     qPrintable(m_window->lbl_mount->text()));
            QTest::qWait(20);
        }
    }

    // Our stop went through, yet the mount still reports motion a few seconds later.
    void motion_after_our_stop_shows_in_red()
    {
        m_server.set_property(QStringLiteral("TELESCOPE_MOTION_WE.MOTION_WEST=On"));
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: MOZOG")));
        // Only the state is noted and the proxy is not asked to stop, so the simulator keeps
        // moving west like a mount that did not obey the stop.
        m_control->note_state(CaptureState::Stopped);
        const bool warned =
            starts_with(m_window->lbl_mount, QStringLiteral("A mechanika a STOP után is mozog!"));
        // The motion is ended before the check, as a failed check would leave the simulator moving
        // for the following tests.
        m_server.set_property(QStringLiteral("TELESCOPE_MOTION_WE.MOTION_WEST=Off"));
        QVERIFY(warned);
    }

    // Another client's motion that begins just after our stop of our west motion went through is
    // no failure of our stop: it is shown as the mount moving, never stopped nor aborted.
    void another_clients_motion_after_our_stop_is_left_alone_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("undo");
        QTest::newRow("north motion") << "TELESCOPE_MOTION_NS.MOTION_NORTH=On"
                                      << "Mechanika: MOZOG (É-D)"
                                      << "TELESCOPE_MOTION_NS.MOTION_NORTH=Off";
        // The marker is filled in by the test, since a target far away depends on where the mount
        // points at that time.
        QTest::newRow("goto") << "EQUATORIAL_EOD_COORD.RA=%1;DEC=0"
                              << "Mechanika: MOZOG (ráállás)"
                              << "TELESCOPE_ABORT_MOTION.ABORT=On";
    }

    void another_clients_motion_after_our_stop_is_left_alone()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, shown);
        QFETCH(QString, undo);
        Controller *control = m_control;
        // Connected before any motion starts, so that no escalation can be missed.
        QSignalSpy escalations(control->safety().watchdog(), &StopWatchdog::stop_not_taken);
        control->proxy().move_west();
        control->note_state(CaptureState::West);
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: MOZOG (K-NY)")));
        control->proxy().stop();
        control->note_state(CaptureState::Stopped);
        // The other motion may begin only after our stop has visibly been obeyed; started earlier,
        // it could not be told from a stop that failed.
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ÁLL")));
        QTest::qWait(300);
        // A GOTO half the sky away: still slewing when our stop is judged.
        const double ra = std::fmod(m_view->report().ra_hours.value_or(0) + 12.0, 24.0);
        // The row without a marker passes through arg() unchanged, apart from a warning in the
        // log.
        m_server.set_property(assignment.arg(ra));
        // Waits until the check that follows a stop has had its turn, with half a second to spare,
        // so that an empty spy means it found nothing to escalate.
        QTest::qWait(StopFollower::STOP_CHECK_MS + 500);
        // The line is read before the undo, which would bring it back to a mount at rest.
        const QString line = m_window->lbl_mount->text();
        m_server.set_property(undo);
        QCOMPARE(escalations.size(), 0);
        QVERIFY2(line.startsWith(shown), qPrintable(line));
        QVERIFY(m_view->alarm().isEmpty());
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ÁLL")));
    }

    // A stalled server would make the one-shot discovery fall back to the standard rates; the
    // watch already holds the simulator's own.
    void control_starts_from_the_watch()
    {
        m_window->mouse_path = GONE_MOUSE;
        // While the server is paused it cannot answer a question, so rates that turn up in the
        // proxy must come from what the watch had already heard.
        m_server.pause();
        m_window->toggle_proxy();
        m_server.resume();
        // The proxy holds the names of the switches, which it needs for sending, while the label
        // shows the matching text from the driver.
        QCOMPARE(m_window->proxy->slew_rate_names, QStringList({"1x", "2x", "3x", "4x"}));
        QCOMPARE(m_window->lbl_slew_name->text(),
                 m_view->report().rate_labels.value(m_view->report().rate_index));
        QCOMPARE(m_window->lbl_link->text(),
                 QStringLiteral("Kapcsolat: OK – Slew Rate-ek a mechanikától"));
        // The missing mouse ends the start with a box, which has to be answered before the window
        // is closed.
        QVERIFY(m_answerer->waitForBoxes(1));
    }

    void driver_not_connected_shows_in_red()
    {
        m_server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
        const bool shown =
            starts_with(m_window->lbl_mount,
                        QStringLiteral("Figyelés: az eszköz meghajtója nincs csatlakoztatva"));
        // Connected again before the check, so that a failure here does not leave the driver off
        // for the rest of the tests.
        m_server.set_property(QStringLiteral("CONNECTION.CONNECT=On"));
        QVERIFY(shown);
        // A driver that has just connected sends its definitions anew; waiting for them keeps that
        // traffic out of the next test.
        QVERIFY(wait_for_definitions());
    }

    // The line offers to connect a driver that is not; one click connects it, and the offer goes.
    void driver_is_connected_from_its_line()
    {
        // The driver is connected at this point, so there must be no offer yet; the wait below
        // then shows that the button came with the disconnect.
        QVERIFY(m_window->btn_connect_mount->isHidden());
        m_server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
        QVERIFY(QTest::qWaitFor([&] { return !m_window->btn_connect_mount->isHidden(); }, 30000));
        QVERIFY(m_window->btn_connect_mount->isEnabled());
        m_window->btn_connect_mount->click();
        // The server is asked first whether the driver is really on, and only then is the window
        // expected to take its offer back.
        QVERIFY(m_server.wait_for(QStringLiteral("CONNECTION"), QStringLiteral("CONNECT"),
                                  QStringLiteral("On"), 30000));
        QVERIFY(QTest::qWaitFor([&] { return m_window->btn_connect_mount->isHidden(); }, 30000));
        QVERIFY(wait_for_definitions());
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ")));
    }

    // A device the server has, with its driver off, will not move, whatever rates it sends.
    void start_with_driver_off_says_so()
    {
        m_server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
        const bool shown =
            starts_with(m_window->lbl_mount,
                        QStringLiteral("Figyelés: az eszköz meghajtója nincs csatlakoztatva"));
        m_window->mouse_path = GONE_MOUSE;
        m_window->toggle_proxy();
        // Taken right after the start and before the driver is connected again, so it tells what
        // the start found.
        const QString link = m_window->lbl_link->text();
        m_server.set_property(QStringLiteral("CONNECTION.CONNECT=On"));
        QVERIFY(shown);
        QCOMPARE(link, QStringLiteral(
                           "A(z) 'Skywatcher Alt-Az' eszköz meghajtója nincs csatlakoztatva!"));
        QVERIFY(m_answerer->waitForBoxes(1));
        QVERIFY(wait_for_definitions());
    }

    void unknown_device_shows_in_red()
    {
        // Only the device name changes, so the server answers as before and the line has to blame
        // the name and not the connection.
        m_window->txt_device_name->setText(QStringLiteral("Nobody"));
        emit m_window->txt_device_name->editingFinished();
        QVERIFY(starts_with(m_window->lbl_mount,
                            QStringLiteral("Figyelés: a(z) 'Nobody' eszköz nincs a szerveren")));
        QVERIFY(m_window->lbl_mount->styleSheet().contains(RED));
    }

    // While the mount's word is lost, tracking and rate say unknown, greyed; its first reports
    // bring them back.
    void tracking_and_rate_are_unknown_while_lost_data()
    {
        QTest::addColumn<bool>("server_down");
        QTest::newRow("server stopped") << true;
        QTest::newRow("driver disconnected") << false;
    }

    void tracking_and_rate_are_unknown_while_lost()
    {
        QFETCH(bool, server_down);
        // Tracking is switched on and seen first, so that the line has a known value which must
        // then disappear.
        m_server.set_property(QStringLiteral("TELESCOPE_TRACK_STATE.TRACK_ON=On"));
        QVERIFY(starts_with(m_window->lbl_tracking,
                            QStringLiteral("Követés (Tracking): BEKAPCSOLVA"), 60000));
        if (server_down)
            m_server.stop();
        else
            m_server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
        const bool unknown = starts_with(m_window->lbl_tracking,
                                         QStringLiteral("Követés (Tracking): ISMERETLEN"), 30000);
        // The rate and both styles are read as soon as tracking turns unknown and before the mount
        // comes back, since its first reports replace them.
        const QString rate = m_window->lbl_slew_name->text();
        const QString tracking_look = m_window->lbl_tracking->styleSheet();
        const QString rate_look = m_window->lbl_slew_name->styleSheet();
        // The window is not given a new port here, so the restarted server has to be reachable on
        // the old one.
        if (server_down)
            QVERIFY(m_server.start().isEmpty());
        else
            m_server.set_property(QStringLiteral("CONNECTION.CONNECT=On"));
        QVERIFY(unknown);
        QCOMPARE(rate, QStringLiteral("ismeretlen"));
        QCOMPARE(tracking_look, LabelStyle::unknown());
        QCOMPARE(rate_look, LabelStyle::unknown());
        // Back with the mount's own word, not with what was shown before.
        QVERIFY(wait_for_definitions(40000));
        // The text must be a tracking line that no longer says unknown. Waiting for "on" would be
        // wrong, as a restarted simulator need not be tracking.
        QVERIFY(wait_for_text(m_window->lbl_tracking, [](const QString &text) {
            return text.startsWith(QStringLiteral("Követés (Tracking): ")) &&
                   !text.endsWith(QStringLiteral("ISMERETLEN"));
        }));
        // The expected text is taken from the report, whose optional value is known to be set once
        // the line tells a state.
        QCOMPARE(m_window->lbl_tracking->text(),
                 *m_view->report().tracking ? QStringLiteral("Követés (Tracking): BEKAPCSOLVA")
                                            : QStringLiteral("Követés (Tracking): KIKAPCSOLVA"));
        // The label of the current rate is looked up in the report on every try, because the rate
        // may still change while the definitions arrive.
        QVERIFY(wait_for_text(m_window->lbl_slew_name, [&](const QString &text) {
            return text == m_view->report().rate_labels.value(m_view->report().rate_index);
        }));
        QCOMPARE(m_window->lbl_slew_name->styleSheet(), LabelStyle::slew_rate());
    }

    // A host or port that cannot name a server is said on its field and on the mount's line, and
    // nothing is tried with it; a good one is watched again at once.
    void server_fields_are_checked_as_typed_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("port letters") << "txt_port"
                                      << "abc";
        // The highest port number is 65535.
        QTest::newRow("port too high") << "txt_port"
                                       << "99999";
        QTest::newRow("port zero") << "txt_port"
                                   << "0";
        QTest::newRow("port negative") << "txt_port"
                                       << "-1";
        QTest::newRow("port empty") << "txt_port"
                                    << "";
        QTest::newRow("host empty") << "txt_host"
                                    << "";
        QTest::newRow("host blank") << "txt_host"
                                    << "   ";
    }

    void server_fields_are_checked_as_typed()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        auto *edit = m_window->findChild<QLineEdit *>(field);
        // The text before the change is kept to put the same server back later, whichever of the
        // two fields the row is about.
        const QString good = edit->text();
        const DeviceTarget watched{QStringLiteral("127.0.0.1"), m_server.port(),
                                   m_server.device_name()};
        // Without this check the later one, that the target is no longer watched, could pass on a
        // watch that never was.
        QVERIFY(m_view->watches(watched));
        edit->setText(text);
        // The expected words come from the same functions that the window uses, so this test is
        // about where a problem is shown and not how it is worded.
        const QString problem = field == QLatin1String("txt_port")
                                    ? ServerCheck::port_problem(text)
                                    : ServerCheck::host_problem(text);
        QVERIFY(!problem.isEmpty());
        QCOMPARE(edit->toolTip(), problem);
        QCOMPARE(edit->styleSheet(), LabelStyle::field_problem());
        QCOMPARE(m_window->lbl_mount->text(), problem);
        // The message appears while typing, but the watch is given up only when the edit is
        // finished; the steps here keep the two apart.
        emit edit->editingFinished();
        QVERIFY(!m_view->watches(watched));
        edit->setText(good);
        // The marks have to go with the corrected text itself, before the edit is finished and the
        // watch starts again.
        QVERIFY(edit->toolTip().isEmpty());
        QVERIFY(edit->styleSheet().isEmpty());
        emit edit->editingFinished();
        QVERIFY(m_view->watches(watched));
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ")));
    }

    // The stopped server's kernel still acknowledges: what the mount said last must not pass for
    // now, on the line or at a start of control.
    void stalled_server_is_not_taken_as_current()
    {
        // A paused server keeps its connection open, so no socket error ends the watch; it has to
        // notice the silence by itself, which is why the limit is 30 seconds.
        m_server.pause();
        const bool unknown =
            starts_with(m_window->lbl_mount, QStringLiteral("Figyelés: nincs kapcsolat"), 30000);
        m_window->mouse_path = GONE_MOUSE;
        // Control is started only after the watch has given up. Started before that, it would
        // still find a report that counts as current and the test would show nothing.
        if (unknown)
            m_window->toggle_proxy();
        const QString link = m_window->lbl_link->text();
        m_server.resume();
        QVERIFY(unknown);
        QVERIFY2(!link.startsWith(QStringLiteral("Kapcsolat: OK")), qPrintable(link));
        QVERIFY(m_answerer->waitForBoxes(1));
        // The watch has to connect again and hear everything anew, so this gets twice the usual
        // time.
        QVERIFY(wait_for_definitions(40000));
    }

    // Each change leaves the old watch to end on its own thread, while it is still connecting;
    // nothing it still reports reaches the line.
    void changing_the_target_does_not_wait()
    {
        BlackHoleServer black_hole;
        QVERIFY(black_hole.port() != 0);
        QElapsedTimer in_changes;
        qint64 spent_ms = 0;
        bool stale_state = false;
        for (int i = 0; i < 10; ++i) {
            in_changes.start();
            // Only this call is timed, not the pause after it: ten changes may take less than 1000
            // ms together, so on average under 100 ms each.
            m_view->watch({QStringLiteral("127.0.0.1"), black_hole.port(),
                           QStringLiteral("Scope %1").arg(i)});
            spent_ms += in_changes.elapsed();
            QTest::qWait(20);
            // One look at a state of the old mount is enough to fail, so the result is gathered
            // over all the rounds and checked after the loop.
            stale_state |= m_window->lbl_mount->text().startsWith(QStringLiteral("Mechanika"));
        }
        QVERIFY2(spent_ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(spent_ms)));
        QVERIFY(!stale_state);
        QCOMPARE(m_window->lbl_mount->text(),
                 QStringLiteral("Figyelés: csatlakozás a szerverhez…"));
    }

    void silent_server_is_not_taken_for_a_missing_device()
    {
        FakeIndiServer silent({});
        m_view->watch({QStringLiteral("127.0.0.1"), silent.port(), QStringLiteral("Scope")});
        const QString said = QStringLiteral("Figyelés: a szerver nem válaszol");
        // The wrong answer ends the wait too, so a failure shows up at once in the comparison
        // below instead of after the whole time limit.
        QVERIFY(wait_for_text(m_window->lbl_mount, [&](const QString &text) {
            return text == said || text.contains(QStringLiteral("nincs a szerveren"));
        }));
        QCOMPARE(m_window->lbl_mount->text(), said);
        QVERIFY(m_window->lbl_mount->styleSheet().contains(RED));
    }

    void lost_link_says_why()
    {
        ClosedPort closed;
        m_view->watch({QStringLiteral("127.0.0.1"), closed.port(), m_server.device_name()});
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Figyelés: nincs kapcsolat")));
        // The reason is the socket's own error text, which is why it is in English within the
        // line.
        QVERIFY2(m_window->lbl_mount->text().contains(QStringLiteral("Connection refused")),
                 qPrintable(m_window->lbl_mount->text()));
        // Text that comes from outside the program must not be read as markup.
        QCOMPARE(m_window->lbl_mount->textFormat(), Qt::PlainText);
    }

private:
    // Parked, as the server and the window both tell, and no axis moving.
    bool park_at_rest()
    {
        // The window and the server learn of the park separately, so both are waited for. The
        // switch can be on while the drive is still under way, hence the wait for the state Ok as
        // well. The last check makes sure that no west motion is left switched on.
        m_server.set_property(QStringLiteral("TELESCOPE_PARK.PARK=On"));
        return starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: PARKOLVA"), 60000) &&
               m_server.wait_for(QStringLiteral("TELESCOPE_PARK"), QStringLiteral("PARK"),
                                 QStringLiteral("On"), 60000) &&
               QTest::qWaitFor(
                   [&] {
                       return m_server.property_state(QStringLiteral("TELESCOPE_PARK")) ==
                              QLatin1String("Ok");
                   },
                   60000) &&
               m_server.property(WE).value(QStringLiteral("MOTION_WEST")) == QLatin1String("Off");
    }

    // A move or a stop concerns both axes, so commands for motion are noted with both properties.
    const QStringList MOTION{IndiNames::MOTION_NS, IndiNames::MOTION_WE};

    // A connected mount at rest, as a watch that heard all its definitions reports it.
    static DeviceReport defined_mount()
    {
        // Tests change single fields of this report. The flags set here make it count as complete,
        // so that the line shows the mount's state and not a message about the watch.
        DeviceReport report;
        report.link = DeviceReport::Link::Connected;
        report.server_heard = report.settled = report.device_known = true;
        report.driver_connected = true;
        report.parked = false;
        report.north_south = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
        report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
        return report;
    }

    // A command of ours to the simulator, as the window notes it.
    DeviceMonitor::Command our_command(const QStringList &properties)
    {
        // The target travels with the properties, so the monitor can tell a command to this mount
        // from one to a mount watched before.
        return {m_control->target(), properties};
    }

    bool wait_for_report(const std::function<bool(const DeviceReport &)> &fits)
    {
        QElapsedTimer timer;
        timer.start();
        while (!fits(m_view->report()) && timer.elapsed() < 20000)
            QTest::qWait(20);
        // Asked once more after the loop, so a timeout gives false and a report that fits in the
        // last moment still counts.
        return fits(m_view->report());
    }

    bool wait_for_definitions(int timeout_ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // The report is replaced by events of the monitor, so the wait has to run the event loop;
        // a plain sleep would never see it change.
        while (!m_view->report().holds_definitions() && timer.elapsed() < timeout_ms)
            QTest::qWait(20);
        return m_view->report().holds_definitions();
    }

    IndiServerFixture m_server;
    // This pointer and the next belong to the window of the current test. init() looks them up
    // anew, and after cleanup() they must not be used.
    DeviceMonitor *m_view = nullptr;
    Controller *m_control = nullptr;
};

QTEST_MAIN(MountLineTest)
#include "tst_mountline.moc"
