#include "fakeserialfocuser.h"
#include "indiserverfixture.h"
#include "rawindiclient.h"

#include <QtTest>

#include <memory>

namespace {

const QString MOONLITE = QStringLiteral("MoonLite");
const QString TIMER_FOCUSER = QStringLiteral("Timer Focuser");
const QString REL = QStringLiteral("REL_FOCUS_POSITION");
const QString ABS = QStringLiteral("ABS_FOCUS_POSITION");
const QString MOTION = QStringLiteral("FOCUS_MOTION");
const QString TIMER = QStringLiteral("FOCUS_TIMER");
const QString ABORT = QStringLiteral("FOCUS_ABORT_MOTION");
const QString SIMULATION = QStringLiteral("TIMER_FOCUSER_STATE");
constexpr int START = 10000;

QString hex4(int value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The names of the properties the device defined, in order.
QStringList defined(const RawIndiClient &client)
{
    QStringList names;
    for (const RawIndiClient::Update &update : client.updates()) {
        if (!names.contains(update.property))
            names.append(update.property);
    }
    return names;
}

} // namespace

// The focuser peers through the real indiserver: Debian's Moonlite driver on a fake focuser
// behind a pseudo-terminal, and our own focuser that moves by time only.
class TestFocuserPeers : public QObject
{
    Q_OBJECT

private slots:
    void serial_driver_defines_position_and_abort();
    void serial_relative_move_data();
    void serial_relative_move();
    void serial_abort_halts_motor();
    void timer_focuser_defines_time_only_data();
    void timer_focuser_defines_time_only();
    void timer_pulse_moves_then_stops_data();
    void timer_pulse_moves_then_stops();
    void timer_abort_ends_pulse();

private:
    struct SerialRig
    {
        FakeSerialFocuser focuser{START};
        std::unique_ptr<IndiServerFixture> server;
        RawIndiClient client{MOONLITE};
    };
    static std::unique_ptr<SerialRig> start_serial();
    struct TimerRig
    {
        std::unique_ptr<IndiServerFixture> server;
        RawIndiClient client{TIMER_FOCUSER};
    };
    static std::unique_ptr<TimerRig> start_timer(const QMap<QString, QString> &environment = {});
};

std::unique_ptr<TestFocuserPeers::SerialRig> TestFocuserPeers::start_serial()
{
    auto rig = std::make_unique<SerialRig>();
    QString error = rig->focuser.start();
    if (error.isEmpty()) {
        rig->server = std::make_unique<IndiServerFixture>(
            MOONLITE, QStringLiteral("indi_moonlite_focus"), rig->focuser.port_path(), ABS);
        rig->server->set_driver_environment(
            {{QStringLiteral("LD_PRELOAD"), QStringLiteral(SERIAL_FLUSH_SHIM)}});
        error = rig->server->start();
    }
    if (error.isEmpty() && !rig->client.open(rig->server->port()))
        error = QStringLiteral("no client connection");
    if (error.isEmpty()) {
        // The definitions first, so that what a test sends is answered after them.
        const QString state = rig->server->property_state(ABS);
        if (rig->client.wait_for_state(ABS, state) < 0)
            error = QStringLiteral("no focuser position came");
    }
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? std::move(rig) : nullptr;
}

std::unique_ptr<TestFocuserPeers::TimerRig>
TestFocuserPeers::start_timer(const QMap<QString, QString> &environment)
{
    auto rig = std::make_unique<TimerRig>();
    rig->server = std::make_unique<IndiServerFixture>(
        TIMER_FOCUSER, QStringLiteral(TIMER_FOCUSER_DRIVER), QString(), SIMULATION);
    rig->server->set_driver_environment(environment);
    QString error = rig->server->start();
    if (error.isEmpty() && !rig->client.open(rig->server->port()))
        error = QStringLiteral("no client connection");
    if (error.isEmpty() && rig->client.wait_for_state(SIMULATION, QStringLiteral("Idle")) < 0)
        error = QStringLiteral("no simulated position came");
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? std::move(rig) : nullptr;
}

void TestFocuserPeers::serial_driver_defines_position_and_abort()
{
    const std::unique_ptr<SerialRig> rig = start_serial();
    QVERIFY(rig);
    rig->client.read_for(1200);
    const QStringList names = defined(rig->client);
    qInfo("MoonLite defines: %s", qPrintable(names.join(QLatin1Char(' '))));
    for (const QString &name : {REL, ABS, MOTION, ABORT})
        QVERIFY2(names.contains(name), qPrintable(name));
    QCOMPARE(rig->client.last_value(ABS, QStringLiteral("FOCUS_ABSOLUTE_POSITION")).toDouble(),
             double(START));
    // The handshake and the first queries reached the fake.
    const QStringList commands = rig->focuser.commands();
    QVERIFY(commands.contains(QStringLiteral(":GV#")));
    QVERIFY(commands.contains(QStringLiteral(":GP#")));
    // Each temperature read is a conversion then a query: none of the conversions is lost on
    // the line (without the flush shim most are).
    QVERIFY(commands.count(QStringLiteral(":GT#")) > 1);
    QVERIFY(commands.count(QStringLiteral(":C#")) >= commands.count(QStringLiteral(":GT#")));
}

void TestFocuserPeers::serial_relative_move_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("steps");
    QTest::newRow("outward 200") << "FOCUS_OUTWARD" << 200;
    QTest::newRow("inward 200") << "FOCUS_INWARD" << -200;
    QTest::newRow("inward 10") << "FOCUS_INWARD" << -10;
}

// The move goes out as a target and a go, the motor runs while the driver polls its position
// and motion. The driver runs a relative move as an absolute one: ABS_FOCUS_POSITION turns Busy
// (and follows the motor), then Ok where it stopped, and REL_FOCUS_POSITION Ok after it.
void TestFocuserPeers::serial_relative_move()
{
    QFETCH(QString, direction);
    QFETCH(int, steps);
    const std::unique_ptr<SerialRig> rig = start_serial();
    QVERIFY(rig);
    const int from = rig->client.updates().size();
    rig->client.send_switch(MOTION, direction);
    rig->client.send_number(REL, QStringLiteral("FOCUS_RELATIVE_POSITION"), std::abs(steps));
    const int busy = rig->client.wait_for_state(ABS, QStringLiteral("Busy"), from);
    QVERIFY(busy >= 0);
    const int arrived = rig->client.wait_for_state(ABS, QStringLiteral("Ok"), busy);
    QVERIFY(arrived >= 0);
    QVERIFY(rig->client.wait_for_state(REL, QStringLiteral("Ok"), arrived) >= 0);

    QCOMPARE(rig->focuser.position(), START + steps);
    QVERIFY(!rig->focuser.moving());
    const QStringList plain = rig->focuser.commands_without_polls();
    const int target = plain.indexOf(QStringLiteral(":SN%1#").arg(hex4(START + steps)));
    QVERIFY2(target >= 0, qPrintable(plain.join(QLatin1Char(' '))));
    QCOMPARE(plain.value(target + 1), QStringLiteral(":FG#"));
    // Polled after the go: where the motor is and whether it still runs.
    const QStringList all = rig->focuser.commands();
    const QStringList after_go = all.mid(all.lastIndexOf(QStringLiteral(":FG#")));
    QVERIFY(after_go.contains(QStringLiteral(":GP#")));
    QVERIFY(after_go.contains(QStringLiteral(":GI#")));
    QCOMPARE(rig->client.last_value(ABS, QStringLiteral("FOCUS_ABSOLUTE_POSITION")).toDouble(),
             double(START + steps));
}

// A long move cut short: the halt reaches the serial line while the motor runs, and the motor
// stands between where it started and its target.
void TestFocuserPeers::serial_abort_halts_motor()
{
    const std::unique_ptr<SerialRig> rig = start_serial();
    QVERIFY(rig);
    const int from = rig->client.updates().size();
    rig->client.send_switch(MOTION, QStringLiteral("FOCUS_OUTWARD"));
    rig->client.send_number(REL, QStringLiteral("FOCUS_RELATIVE_POSITION"), 20000);
    QVERIFY(rig->client.wait_for_state(ABS, QStringLiteral("Busy"), from) >= 0);
    QVERIFY(rig->focuser.wait_for_command(QStringLiteral(":FG#")));
    QTRY_VERIFY_WITH_TIMEOUT(rig->focuser.position() > START, 5000);

    rig->client.send_switch(ABORT, QStringLiteral("ABORT"));
    QVERIFY(rig->focuser.wait_for_command(QStringLiteral(":FQ#")));
    QVERIFY(rig->focuser.wait_until_still());
    QCOMPARE(rig->focuser.halts_while_moving(), 1);
    const int stopped_at = rig->focuser.position();
    QVERIFY(stopped_at > START && stopped_at < START + 20000);
    QVERIFY(rig->client.wait_for_state(ABORT, QStringLiteral("Ok"), from) >= 0);
    rig->client.read_for(1200);
    QCOMPARE(rig->focuser.position(), stopped_at);
    QVERIFY(!rig->client.states(ABS, from).endsWith(QStringLiteral("Busy")));
}

void TestFocuserPeers::timer_focuser_defines_time_only_data()
{
    QTest::addColumn<QString>("abort_flag");
    QTest::addColumn<bool>("has_abort");
    QTest::newRow("with abort") << "1" << true;
    QTest::newRow("without abort") << "0" << false;
}

void TestFocuserPeers::timer_focuser_defines_time_only()
{
    QFETCH(QString, abort_flag);
    QFETCH(bool, has_abort);
    const std::unique_ptr<TimerRig> rig =
        start_timer({{QStringLiteral("TIMER_FOCUSER_ABORT"), abort_flag}});
    QVERIFY(rig);
    rig->client.read_for(300);
    const QStringList names = defined(rig->client);
    qInfo("Timer Focuser defines: %s", qPrintable(names.join(QLatin1Char(' '))));
    QVERIFY(names.contains(MOTION));
    QVERIFY(names.contains(TIMER));
    QVERIFY(!names.contains(REL));
    QVERIFY(!names.contains(ABS));
    QVERIFY(!names.contains(QStringLiteral("FOCUS_SPEED")));
    QCOMPARE(names.contains(ABORT), has_abort);
}

void TestFocuserPeers::timer_pulse_moves_then_stops_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("sign");
    QTest::newRow("outward") << "FOCUS_OUTWARD" << 1;
    QTest::newRow("inward") << "FOCUS_INWARD" << -1;
}

// A 600 ms pulse: the timer is Busy and counts down while the simulated position runs in the
// pulse's direction, then Ok, and the position stands 60 steps (100 steps/s) away.
void TestFocuserPeers::timer_pulse_moves_then_stops()
{
    QFETCH(QString, direction);
    QFETCH(int, sign);
    const std::unique_ptr<TimerRig> rig = start_timer();
    QVERIFY(rig);
    const QString position = QStringLiteral("POSITION");
    const int from = rig->client.updates().size();
    rig->client.send_switch(MOTION, direction);
    rig->client.send_number(TIMER, QStringLiteral("FOCUS_TIMER_VALUE"), 600);
    const int busy = rig->client.wait_for_state(TIMER, QStringLiteral("Busy"), from);
    QVERIFY(busy >= 0);
    const int moving = rig->client.wait_for_state(SIMULATION, QStringLiteral("Busy"), busy);
    QVERIFY(moving >= 0);
    const int ok = rig->client.wait_for_state(TIMER, QStringLiteral("Ok"), busy);
    QVERIFY(ok >= 0);

    // Counted down on the way.
    bool counted_down = false;
    for (int i = busy + 1; i < ok; ++i) {
        const RawIndiClient::Update &update = rig->client.updates().at(i);
        const double left = update.elements.value(QStringLiteral("FOCUS_TIMER_VALUE")).toDouble();
        counted_down |= update.property == TIMER && update.state == QLatin1String("Busy") &&
                        left > 0 && left < 600;
    }
    QVERIFY(counted_down);
    QCOMPARE(rig->client.last_value(TIMER, QStringLiteral("FOCUS_TIMER_VALUE")).toDouble(), 0.0);
    const double stopped_at = rig->client.last_value(SIMULATION, position).toDouble();
    QCOMPARE(stopped_at, START + sign * 60.0);
    QCOMPARE(rig->client.last_value(SIMULATION, QStringLiteral("PULSES")).toDouble(), 1.0);
    rig->client.read_for(500);
    QCOMPARE(rig->server->property(SIMULATION).value(position).toDouble(), stopped_at);
    QCOMPARE(rig->server->property_state(TIMER), QStringLiteral("Ok"));
}

// A long pulse aborted while it runs: the timer goes Idle at once and the motor stands short
// of where the pulse would have taken it.
void TestFocuserPeers::timer_abort_ends_pulse()
{
    const std::unique_ptr<TimerRig> rig = start_timer();
    QVERIFY(rig);
    const int from = rig->client.updates().size();
    rig->client.send_switch(MOTION, QStringLiteral("FOCUS_OUTWARD"));
    rig->client.send_number(TIMER, QStringLiteral("FOCUS_TIMER_VALUE"), 30000);
    const int busy = rig->client.wait_for_state(TIMER, QStringLiteral("Busy"), from);
    QVERIFY(busy >= 0);
    QVERIFY(rig->client.wait_for_state(SIMULATION, QStringLiteral("Busy"), busy) >= 0);
    rig->client.send_switch(ABORT, QStringLiteral("ABORT"));
    const int idle = rig->client.wait_for_state(TIMER, QStringLiteral("Idle"), busy);
    QVERIFY(idle >= 0);
    const double stopped_at =
        rig->client.last_value(SIMULATION, QStringLiteral("POSITION")).toDouble();
    QVERIFY(stopped_at > START && stopped_at < START + 3000);
    rig->client.read_for(500);
    QCOMPARE(rig->server->property(SIMULATION).value(QStringLiteral("POSITION")).toDouble(),
             stopped_at);
    QCOMPARE(rig->client.last_value(SIMULATION, QStringLiteral("ABORTS")).toDouble(), 1.0);
}

QTEST_GUILESS_MAIN(TestFocuserPeers)
#include "tst_focuserpeers.moc"
