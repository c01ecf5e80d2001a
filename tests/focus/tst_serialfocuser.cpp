#include "fakeserialfocuser.h"
#include "indiserverfixture.h"

#include "control/controller.h"
#include "control/devicemonitor.h"
#include "focus/focusercontrol.h"
#include "focus/focusstepper.h"

#include <QtTest>

#include <memory>

namespace {

const QString MOONLITE = QStringLiteral("MoonLite");
const QString MOUNT = QStringLiteral("Távcső S");
const QString HOST = QStringLiteral("127.0.0.1");
constexpr int START = 30000;

// The targets the focuser was sent, in order.
QList<int> targets(const QStringList &commands)
{
    QList<int> found;
    for (const QString &command : commands) {
        if (command.startsWith(QLatin1String(":SN")))
            found.append(command.mid(3, command.size() - 4).toInt(nullptr, 16));
    }
    return found;
}

} // namespace

// The side buttons' stepping driving Debian's Moonlite driver, through the real indiserver, on a
// fake focuser behind a pseudo-terminal: what reached the serial line is what the focuser did.
class SerialFocuserTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void held_steps_one_after_another_data();
    void held_steps_one_after_another();
    void release_mid_move_halts_motor();

private:
    const DeviceReport &report() const { return m_control->focuser_monitor().report(); }
    int goes() const { return m_focuser->commands_without_polls().count(QStringLiteral(":FG#")); }

    std::unique_ptr<FakeSerialFocuser> m_focuser;
    std::unique_ptr<IndiServerFixture> m_server;
    std::unique_ptr<Controller> m_control;
};

void SerialFocuserTest::init()
{
    m_focuser = std::make_unique<FakeSerialFocuser>(START);
    QString error = m_focuser->start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_server = std::make_unique<IndiServerFixture>(MOONLITE, QStringLiteral("indi_moonlite_focus"),
                                                   m_focuser->port_path(),
                                                   QStringLiteral("ABS_FOCUS_POSITION"));
    // Without it the driver's flush drops commands on a pseudo-terminal.
    m_server->set_driver_environment(
        {{QStringLiteral("LD_PRELOAD"), QStringLiteral(SERIAL_FLUSH_SHIM)}});
    error = m_server->start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // No mount on the server: only the focuser is watched.
    m_control = std::make_unique<Controller>(MOUNT);
    m_control->watch_focuser({HOST, m_server->port(), MOONLITE});
    QTRY_VERIFY_WITH_TIMEOUT(report().focuser.steppable() && report().focuser.position, 15000);
    QCOMPARE(*report().focuser.position, double(START));
    QVERIFY(report().focuser.abort_defined);
}

void SerialFocuserTest::cleanup()
{
    m_control.reset();
    m_server.reset();
    m_focuser.reset();
}

void SerialFocuserTest::held_steps_one_after_another_data()
{
    QTest::addColumn<int>("direction");
    QTest::newRow("outward") << int(FocusStepper::Outward);
    QTest::newRow("inward") << int(FocusStepper::Inward);
}

// Held, the focuser gets a target and a go, and the next target only once the motor stands at
// the last one: every target one step past the previous, no go while the motor runs (Moonlite
// would drop the running target for the new one). Released, the motor stands where it stopped.
void SerialFocuserTest::held_steps_one_after_another()
{
    QFETCH(int, direction);
    m_control->focuser().press(direction);
    QTRY_VERIFY_WITH_TIMEOUT(goes() >= 4, 30000);
    m_control->focuser().release_and_wait();
    QVERIFY(m_focuser->wait_until_still());
    const int stopped_at = m_focuser->position();
    QTest::qWait(1500);
    QCOMPARE(m_focuser->position(), stopped_at);

    const QStringList all = m_focuser->commands();
    const QList<int> positions = m_focuser->positions_at_commands();
    const QStringList plain = m_focuser->commands_without_polls();
    const QString line = plain.join(QLatin1Char(' '));
    const QList<int> sent = targets(plain);
    QVERIFY2(sent.size() >= 4, qPrintable(line));
    const int step = sent.first() - START;
    QVERIFY2(step * direction > 0, qPrintable(line));
    // Each target one step past where the motor stood (the driver counts from the position it
    // read last, which may lag the motor by a step or two), each beyond the last: no step lost.
    int previous = START;
    for (int i = 0; i < all.size(); ++i) {
        if (!all.at(i).startsWith(QLatin1String(":SN")))
            continue;
        const int target = targets({all.at(i)}).first();
        const QString where =
            QStringLiteral("%1 at %2: %3").arg(all.at(i)).arg(positions.at(i)).arg(line);
        QVERIFY2((target - positions.at(i)) * direction > 0, qPrintable(where));
        QVERIFY2((target - positions.at(i)) * direction <= step * direction, qPrintable(where));
        QVERIFY2((target - previous) * direction > step * direction / 2, qPrintable(where));
        previous = target;
        // Each target went with its go.
        QCOMPARE(all.value(i + 1), QStringLiteral(":FG#"));
    }
    QCOMPARE(m_focuser->goes_while_moving(), 0);
    // Stopped on the way to the last target, or on it; never past it.
    QVERIFY2((stopped_at - sent.at(sent.size() - 2)) * direction >= 0,
             qPrintable(QString::number(stopped_at)));
    QVERIFY2((sent.last() - stopped_at) * direction >= 0, qPrintable(QString::number(stopped_at)));
}

// A release while the motor runs: the driver's abort reaches the line as a halt, and no further
// target follows.
void SerialFocuserTest::release_mid_move_halts_motor()
{
    m_control->focuser().change_step(+4); // steps of seconds at the fake's speed
    m_control->focuser().press(FocusStepper::Outward);
    QVERIFY(m_focuser->wait_for_command(QStringLiteral(":FG#"), 15000));
    QTRY_VERIFY_WITH_TIMEOUT(m_focuser->moving() && m_focuser->position() > START, 5000);
    m_control->focuser().release_and_wait();
    QVERIFY(m_focuser->wait_for_command(QStringLiteral(":FQ#")));
    QVERIFY(m_focuser->wait_until_still());
    QCOMPARE(m_focuser->halts_while_moving(), 1);
    const int stopped_at = m_focuser->position();
    const QList<int> sent = targets(m_focuser->commands_without_polls());
    QCOMPARE(sent.size(), 1);
    QVERIFY2(stopped_at > START && stopped_at < sent.first(),
             qPrintable(QString::number(stopped_at)));
    QTest::qWait(1500);
    QCOMPARE(m_focuser->position(), stopped_at);
    QCOMPARE(targets(m_focuser->commands_without_polls()).size(), 1);
}

QTEST_GUILESS_MAIN(SerialFocuserTest)
#include "tst_serialfocuser.moc"
