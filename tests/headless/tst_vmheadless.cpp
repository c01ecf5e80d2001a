// mirvalo-headless with no display, a uinput keyboard and mouse and the telescope simulator that
// starts 20 s late, inside the VM: the keyboard is never claimed, the clicked mouse is, a press
// before the mount is there moves nothing, hold and release move and stop the mount, SIGTERM
// while held leaves it standing, the next start takes the remembered mouse with no click, an
// unplugged mouse is waited for, and a crash while held still stops the mount.
#include "headlessprocess.h"
#include "indiserverfixture.h"
#include "settings/config.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <linux/input.h>
#include <sys/resource.h>

namespace {

const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");
const QString WEST = QStringLiteral("MOTION_WEST");
constexpr int SERVER_DELAY_MS = 20000;

} // namespace

class VmHeadlessTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void claims_the_clicked_mouse_and_drives_the_mount();
    void remembered_mouse_is_taken_without_a_click();
    void unplugged_mouse_is_waited_for();
    void reload_to_another_mount_moves_nothing_until_it_is_there();
    void crash_while_held_sends_the_last_resort_stop();

private:
    QStringList _arguments() const;
    // Presses and holds the left button until the simulator moves west.
    void _hold_west(HeadlessProcess &program);
    void _release_and_see_it_stop();

    IndiServerFixture m_server;
    VirtualDevice m_mouse;
    VirtualDevice m_keyboard;
    QTemporaryDir m_settings;
    QTemporaryDir m_state;
};

void VmHeadlessTest::initTestCase()
{
    // The program runs with none in any case (HeadlessProcess); the test's own neither.
    qunsetenv("DISPLAY");
    // The crash row must not leave a core file behind.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Its port is known, and it is down: the program starts first.
    QString failure = m_server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_server.stop();
    set_config_folder(m_settings.path());
    QVERIFY(save_config(m_server.device_name(), QString()));
    set_config_folder(QString());
    QCOMPARE(m_keyboard.create(VirtualDevice::keyboard()), 0);
    QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
}

QStringList VmHeadlessTest::_arguments() const
{
    return {QStringLiteral("--settings-dir"), m_settings.path(),
            QStringLiteral("--state-dir"),    m_state.path(),
            QStringLiteral("--port"),         QString::number(m_server.port())};
}

void VmHeadlessTest::_hold_west(HeadlessProcess &program)
{
    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    QVERIFY2(m_server.wait_for(WE, WEST, QStringLiteral("On"), 10000),
             qPrintable(program.transcript()));
}

void VmHeadlessTest::_release_and_see_it_stop()
{
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000));
    // A press right after would be the quick second click: north, not west.
    QTest::qWait(1000);
}

void VmHeadlessTest::claims_the_clicked_mouse_and_drives_the_mount()
{
    QElapsedTimer since_start;
    HeadlessProcess program;
    QVERIFY(program.start(_arguments()));
    since_start.start();
    int line = program.wait_for_line(QStringLiteral("Nincs megjegyzett egér"));
    QVERIFY2(line >= 0, qPrintable(program.transcript()));

    // A key pressed first is no click: the keyboard is neither claimed nor grabbed.
    QCOMPARE(m_keyboard.press(KEY_A), 0);
    QCOMPARE(m_keyboard.release(KEY_A), 0);
    QTest::qWait(2000);
    QVERIFY2(!program.said(QStringLiteral("Egér lefoglalva")), qPrintable(program.transcript()));
    QVERIFY(!m_keyboard.grabbed());

    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    line = program.wait_for_line(QStringLiteral("Egér lefoglalva: "), 30000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY2(program.lines().at(line).contains(m_mouse.devnode()),
             qPrintable(program.transcript()));
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
    QVERIFY(!m_keyboard.grabbed());
    QVERIFY(QFile::exists(m_state.filePath(QStringLiteral("headless-mouse"))));

    // No mount yet: the press is refused, said once, and not kept for later.
    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    line = program.wait_for_line(QStringLiteral("Nem mozdítok"), 10000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);

    QTest::qWait(int(qMax<qint64>(0, SERVER_DELAY_MS - since_start.elapsed())));
    const QString failure = m_server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    line = program.wait_for_line(QStringLiteral("mechanika megvan"), 60000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QCOMPARE(program.lines().filter(QStringLiteral("Nem mozdítok")).size(), 1);
    // The refused press did not move it once the mount came.
    QCOMPARE(m_server.property(WE).value(WEST), QStringLiteral("Off"));

    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    _release_and_see_it_stop();

    // SIGTERM while held: control ends with the stop, as closing the window.
    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.signal(SIGTERM));
    QVERIFY(program.wait_for_end());
    QCOMPARE(program.killed_by(), SIGTERM);
    QCOMPARE(m_server.property(WE).value(WEST), QStringLiteral("Off"));
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    QTest::qWait(2000);
    QCOMPARE(m_server.property(WE).value(WEST), QStringLiteral("Off"));
    QVERIFY(!m_mouse.grabbed());
}

void VmHeadlessTest::remembered_mouse_is_taken_without_a_click()
{
    HeadlessProcess program;
    QVERIFY(program.start(_arguments()));
    int line = program.wait_for_line(QStringLiteral("A megjegyzett egér megvan"));
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
    line = program.wait_for_line(QStringLiteral("mechanika megvan"), 60000);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(!program.said(QStringLiteral("Egér lefoglalva")));

    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    _release_and_see_it_stop();
    QVERIFY(program.signal(SIGINT));
    QVERIFY(program.wait_for_end());
    QCOMPARE(program.killed_by(), SIGINT);
}

// Held, then unplugged: the mount stops, the console says so, and the same mouse plugged in
// again is held and drives the mount as before.
void VmHeadlessTest::unplugged_mouse_is_waited_for()
{
    HeadlessProcess program;
    QVERIFY(program.start(_arguments()));
    int line = program.wait_for_line(QStringLiteral("mechanika megvan"), 60000);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    m_mouse.destroy();
    QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000));
    line = program.wait_for_line(QStringLiteral("AZ EGÉR ELTŰNT"), 10000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));

    QCOMPARE(m_mouse.create(VirtualDevice::mouse()), 0);
    line = program.wait_for_line(QStringLiteral("Az egér visszajött"), 10000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    _release_and_see_it_stop();
    QVERIFY(program.signal(SIGTERM));
    QVERIFY(program.wait_for_end());
}

// SIGHUP after config.ini names a mount the server lacks: the mouse stays held, a press is
// refused; named back, the mount moves again, all without a restart.
void VmHeadlessTest::reload_to_another_mount_moves_nothing_until_it_is_there()
{
    HeadlessProcess program;
    QVERIFY(program.start(_arguments()));
    int line = program.wait_for_line(QStringLiteral("mechanika megvan"), 60000);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));

    set_config_folder(m_settings.path());
    QVERIFY(save_config(QStringLiteral("Other Scope"), QString()));
    QVERIFY(program.signal(SIGHUP));
    line = program.wait_for_line(QStringLiteral("'Other Scope' mechanika nincs a szerveren"), 30000,
                                 line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
    QCOMPARE(m_mouse.press(BTN_LEFT), 0);
    line = program.wait_for_line(QStringLiteral("Nem mozdítok: a(z) 'Other Scope'"), 10000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
    QCOMPARE(m_server.property(WE).value(WEST), QStringLiteral("Off"));

    QVERIFY(save_config(m_server.device_name(), QString()));
    set_config_folder(QString());
    QTest::qWait(1000);
    QVERIFY(program.signal(SIGHUP));
    line = program.wait_for_line(QStringLiteral("mechanika megvan"), 60000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    _release_and_see_it_stop();
    QVERIFY(program.signal(SIGTERM));
    QVERIFY(program.wait_for_end());
    QCOMPARE(program.killed_by(), SIGTERM);
}

// A crash while held: the handler's stop reaches the mount, and the console says it went out.
void VmHeadlessTest::crash_while_held_sends_the_last_resort_stop()
{
    HeadlessProcess program;
    QVERIFY(program.start(_arguments()));
    const int line = program.wait_for_line(QStringLiteral("mechanika megvan"), 60000);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(QTest::qWaitFor([&] { return m_mouse.grabbed(); }, 10000));
    _hold_west(program);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.signal(SIGSEGV));
    QVERIFY(program.wait_for_end());
    QCOMPARE(program.killed_by(), SIGSEGV);
    QVERIFY(m_server.wait_for(WE, WEST, QStringLiteral("Off"), 10000));
    QVERIFY2(program.said(QStringLiteral("Vészleállítás: STOP elküldve")),
             qPrintable(program.transcript()));
    QCOMPARE(m_mouse.release(BTN_LEFT), 0);
}

MIRVALO_UINPUT_TEST_MAIN(VmHeadlessTest)
#include "tst_vmheadless.moc"
