// The mount never keeps moving on its own: every way the real program can end while the left
// button of a real (uinput) mouse holds the telescope simulator moving west, a lossy link, and a
// stop that the server did not take. Runs inside the VM.
#include <QApplication>

#include "app/ulvasproxygui.h"
#include "childprocess.h"
#include "control/mousecapturethread.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "lateserver.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "windowtest.h"
#include "workingdirectory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <linux/input.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// Property and switch watched throughout this class: a left press on an axis that isn't reversed
// turns MOTION_WEST on, and each test ends with it back at Off.
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");
const QString WEST = QStringLiteral("MOTION_WEST");
constexpr int LOSSY_CYCLES = 100;

// True only if the program started, ended within ten seconds and returned 0. Standard error is
// merged into output, so a failed check can print the tool's own message.
bool run_tool(const QString &program, const QStringList &arguments, QString &output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(10000);
    output = QString::fromLocal8Bit(tool.readAll());
    // The exit code means something only after a normal exit, so the exit status is tested before
    // it.
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// What connections carried, each message once: a stop may go out in two copies, and connections
// opened ahead carry nothing.
QList<QByteArray> distinct(const QList<QByteArray> &messages)
{
    // Order of first appearance is kept, so callers may index the result: an empty message, A, A,
    // B comes back as A, B.
    QList<QByteArray> seen;
    for (const QByteArray &message : messages) {
        if (!message.isEmpty() && !seen.contains(message))
            seen.append(message);
    }
    return seen;
}

} // namespace

// The tests work at two levels. Where the process itself has to die, _startHeldWest runs the
// program as a child; where the window's label or its close is checked, _startWindowOn opens the
// window in this process. One simulator serves all rows, while the mouse is created anew for each,
// so a row must hand the mount on at rest.
class VmSafetyTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(EvdevLibrary::load());
        EVDEV_AVAILABLE = true;
        // Crash rows must not leave core files behind.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // An empty string means the simulator started; otherwise it holds the reason.
        const QString failure = m_server.start();
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
    }
    void init() { QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0); }
    void cleanup()
    {
        // The window is closed while its mouse still exists, so closing is not mixed up with an
        // unplugged device.
        close_window();
        m_mouse.destroy();
        // Whatever a row left moving must not leak into the next one.
        QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000));
    }

    void every_way_out_stops_the_mount_data();
    void every_way_out_stops_the_mount();
    void lost_display_stops_the_mount_data();
    void lost_display_stops_the_mount();
    void label_shows_a_stop_until_the_server_takes_it();
    void close_gives_a_pending_stop_its_last_tries();
    void lossy_link_leaves_nothing_moving();

private:
    // Starts the real program on the mouse and holds the left button: the mount moves west.
    void _startHeldWest(ChildProcess &program, const QTemporaryDir &folder,
                        const QMap<QString, QString> &environment);
    void _startWindowOn(quint16 port);

    IndiServerFixture m_server;
    VirtualDevice m_mouse;
};

// A failed check in here only returns from this helper, so callers must look at
// currentTestFailed() before they go on.
void VmSafetyTest::_startHeldWest(ChildProcess &program, const QTemporaryDir &folder,
                                  const QMap<QString, QString> &environment)
{
    // The file has to be complete on disk before the program starts in this folder: it names the
    // mouse to take, so no detection is needed.
    QFile config(folder.filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n\n")
                     .arg(m_server.device_name(), m_mouse.devnode())
                     .toUtf8());
    config.close();
    // The port goes in last, so it replaces any value the caller gave under the same key.
    QMap<QString, QString> all = environment;
    all.insert(QStringLiteral("MIRVALO_TEST_PORT"), QString::number(m_server.port()));
    QVERIFY(program.start(QStringLiteral(DRIVEN_MIRVALO), folder.path(), all));
    // The grab shows that the program is reading the mouse. A button pressed before that could go
    // unnoticed.
    QVERIFY2(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 30000),
             "the program never took the mouse");
    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    // The simulator itself must report the motion first; without this, an Off seen after the
    // program's end would prove nothing.
    QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("On"), 10000));
}

void VmSafetyTest::every_way_out_stops_the_mount_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM (logout)") << SIGTERM;
    QTest::newRow("SIGINT (Ctrl+C)") << SIGINT;
    QTest::newRow("SIGHUP (terminal closed)") << SIGHUP;
    QTest::newRow("SIGQUIT") << SIGQUIT;
    QTest::newRow("SIGABRT (crash)") << SIGABRT;
    QTest::newRow("SIGSEGV (crash)") << SIGSEGV;
    QTest::newRow("SIGBUS (crash)") << SIGBUS;
    QTest::newRow("SIGFPE (crash)") << SIGFPE;
    QTest::newRow("SIGILL (crash)") << SIGILL;
}

void VmSafetyTest::every_way_out_stops_the_mount()
{
    QFETCH(int, signal_number);
    QTemporaryDir folder;
    ChildProcess program;
    _startHeldWest(program, folder,
                   {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    if (QTest::currentTestFailed())
        return;

    QVERIFY(program.signal(signal_number));
    const int status = program.wait(30000);
    // The usual status for the signal: the parent sees the process killed by it.
    QVERIFY2(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal_number,
             qPrintable(ChildProcess::describe(status)));
    // The button is still down here and is released only below, so Off cannot come from an
    // ordinary release: it has to come from the way the program ended.
    QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000));
    QVERIFY(!m_mouse.grabbed());
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
}

void VmSafetyTest::lost_display_stops_the_mount_data()
{
    // SIGTERM lets Xvfb shut down in order, SIGKILL gives it no chance to; the program must cope
    // with both.
    QTest::addColumn<bool>("kill_hard");
    QTest::newRow("Xvfb ended with SIGTERM") << false;
    QTest::newRow("Xvfb ended with SIGKILL") << true;
}

void VmSafetyTest::lost_display_stops_the_mount()
{
    QFETCH(bool, kill_hard);
    const QString display = QStringLiteral(":7");
    // A killed Xvfb leaves its socket file behind. A stale one would satisfy the wait below before
    // the new server listens.
    QFile::remove(QStringLiteral("/tmp/.X11-unix/X7"));
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x700x24")});
    QVERIFY2(xvfb.waitForStarted(10000), "Xvfb is not installed (package xvfb)");
    // waitForStarted only tells that the process runs; the socket for display :7 appears later,
    // and the program cannot connect before that.
    QVERIFY(
        QTest::qWaitFor([] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X7")); }, 20000));

    QTemporaryDir folder;
    ChildProcess program;
    // With the xcb platform the program holds a real connection to this Xvfb, which the offscreen
    // platform of the signal rows does not have.
    _startHeldWest(program, folder,
                   {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                    {QStringLiteral("DISPLAY"), display}});
    if (QTest::currentTestFailed())
        return;

    if (kill_hard)
        xvfb.kill();
    else
        xvfb.terminate();
    const int status = program.wait(30000);
    // Qt ends the process with exit(1) when the display connection breaks.
    QVERIFY2(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1,
             qPrintable(ChildProcess::describe(status)));
    // As in the signal rows, the button is still held, so the stop is not the result of a release.
    QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000));
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    // Collects the ended Xvfb before its QProcess is destroyed. On an early return the destructor
    // kills it instead.
    xvfb.waitForFinished(10000);
}

// Returns once the worker has grabbed the mouse, so a press right after it is seen. The port must
// be set before control is toggled.
void VmSafetyTest::_startWindowOn(quint16 port)
{
    open_window(m_server.device_name(), m_mouse.devnode());
    m_window->txt_port->setText(QString::number(port));
    m_window->toggle_proxy();
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 15000));
}

void VmSafetyTest::label_shows_a_stop_until_the_server_takes_it()
{
    // The port is known from the start but refuses connections until open() is called, so the
    // window can be pointed at a server that comes up later.
    LateServer late;
    _startWindowOn(late.port());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    // The line names the command given, not what the mount does: it shows west although nothing is
    // listening.
    QTRY_COMPARE(m_window->lbl_direction->text(), QStringLiteral("Irány: NYUGAT / BALRA"));
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    // The stop was refused: the window must not claim the mount stopped.
    QTRY_COMPARE(m_window->lbl_direction->text(),
                 QStringLiteral("Irány: ") + MouseCaptureThread::stop_pending_text());
    QVERIFY(m_window->lbl_direction->styleSheet().contains(QLatin1String("#f38ba8")));
    // With the server still away, the pending text must stay; a label that changed to stopped
    // after a while would fail here.
    QTest::qWait(1000);
    QCOMPARE(m_window->lbl_direction->text(),
             QStringLiteral("Irány: ") + MouseCaptureThread::stop_pending_text());

    // No mouse event follows, so the stop that now arrives is one the program repeats by itself.
    QVERIFY(late.open());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->lbl_direction->text(), QStringLiteral("Irány: ÁLL (Stop)"),
                              10000);
    QCOMPARE(m_window->lbl_direction->styleSheet(),
             QStringLiteral("font-size: 16px; font-weight: bold; color: #f9e2af;"));
    const QList<QByteArray> received = distinct(late.take_messages());
    // One stop for each axis, N-S before E-W. Repeated copies are already folded by distinct(),
    // and no On may be among them: the refused west press must not be sent late.
    QCOMPARE(received.size(), 2);
    QVERIFY(received[0].contains("TELESCOPE_MOTION_NS") && received[1].contains(WE.toUtf8()));
    QVERIFY(!received.join().contains(">On<"));
}

void VmSafetyTest::close_gives_a_pending_stop_its_last_tries()
{
    LateServer late;
    _startWindowOn(late.port());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    QTRY_COMPARE(m_window->lbl_direction->text(),
                 QStringLiteral("Irány: ") + MouseCaptureThread::stop_pending_text());

    // The server comes back just as the user closes the window.
    QVERIFY(late.open());
    // Nothing is waited for after close(), so the stop has to be delivered by the time it returns.
    // The window object outlives its closing, which is why its proxy can still be asked.
    QVERIFY(m_window->close());
    QVERIFY(!m_window->proxy->motion.in_motion());
    QCOMPARE(distinct(late.take_messages()).size(), 2);
}

void VmSafetyTest::lossy_link_leaves_nothing_moving()
{
    QString output;
    // The rule covers all loopback traffic in both directions: a request and its answer take at
    // least 20 ms together, and either can be lost.
    QVERIFY2(run_tool(QStringLiteral("tc"),
                      QStringLiteral("qdisc add dev lo root netem loss 5% delay 10ms").split(' '),
                      output),
             qPrintable(output));
    // Set up only once the rule is in place, and run on every way out of the test, failed checks
    // included, so cleanup() and later tests get the normal link back.
    const auto removeLoss = qScopeGuard([] {
        QString ignored;
        run_tool(QStringLiteral("tc"), QStringLiteral("qdisc del dev lo root").split(' '), ignored);
    });
    _startWindowOn(m_server.port());
    if (QTest::currentTestFailed())
        return;

    // Cycles are counted instead of failing at the first bad one, so the summary gives the total
    // out of LOSSY_CYCLES.
    int left_moving = 0;
    int pending_shown = 0;
    const QString stopped = QStringLiteral("Irány: ÁLL (Stop)");
    const QString pending = QStringLiteral("Irány: ") + MouseCaptureThread::stop_pending_text();
    for (int cycle = 0; cycle < LOSSY_CYCLES; ++cycle) {
        // Past the double-click time, so each press is west.
        QTest::qWait(400);
        QCOMPARE(m_mouse.press(BTN_LEFT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->lbl_direction->text(),
                                  QStringLiteral("Irány: NYUGAT / BALRA"), 15000);
        QCOMPARE(m_mouse.release(BTN_LEFT), 0);
        bool saw_pending = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The label is only sampled, so a short pending stop can be missed. The count is a
                // lower bound and is logged, not checked.
                saw_pending |= m_window->lbl_direction->text() == pending;
                return m_window->lbl_direction->text() == stopped;
            },
            30000));
        pending_shown += saw_pending ? 1 : 0;
        // The label already says stopped; this asks the simulator whether that is true.
        if (!m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000))
            ++left_moving;
    }
    qInfo("lossy link: %d cycles, %d left moving, %d showed the pending stop", LOSSY_CYCLES,
          left_moving, pending_shown);
    QCOMPARE(left_moving, 0);
}

MIRVALO_UINPUT_TEST_GUI_MAIN(VmSafetyTest)
#include "tst_vmsafety.moc"
