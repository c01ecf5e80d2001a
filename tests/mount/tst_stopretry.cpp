// Stops that the link swallowed: retried until a server takes them, always to the mount whose
// motion they end, never after a newer move of the same axis, given up only when the caller's
// time is up, without spinning meanwhile; and the last-resort stop that the crash and exit
// handlers send to every mount that may still move.
#include "expectedmessages.h"
#include "lateserver.h"
#include "messagesink.h"
#include "mount/ulvasmountproxy.h"
#include "stalledreader.h"

#include <QElapsedTimer>
#include <QtTest>
#include <ctime>
#include <poll.h>

namespace {

using Axis = MotionGuard::Axis;
using State = MotionGuard::State;

double thread_cpu_seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const QString OTHER_DEVICE = QStringLiteral("Mount B");

// Sends west to the proxy's mount, whose server refuses the stop that follows: both axes are
// left with a stop pending.
void leave_stop_pending(UlvasMountProxy &proxy)
{
    proxy.move_west();
    proxy.stop();
    QVERIFY(proxy.motion.stop_pending());
}

// What a start of control does with new fields: the window sets them, then asks for the rates.
void start_control_on(UlvasMountProxy &proxy, const QString &device, quint16 port)
{
    proxy.device_name = device;
    proxy.indi_port = port;
    proxy.fetch_slew_rates(0.3);
}

} // namespace

Q_DECLARE_METATYPE(MotionGuard::State)

class StopRetryTest final : public QObject
{
    Q_OBJECT

private slots:
    void retries_until_the_server_takes_it_data();
    void retries_until_the_server_takes_it();
    void finish_gives_up_when_its_time_is_up();
    void finish_delivers_when_the_server_comes_back();
    void last_resort_stops_only_what_moves();
    void pending_stop_reaches_the_mount_it_ends_data();
    void pending_stop_reaches_the_mount_it_ends();
    void last_resort_stops_every_mount_that_may_move();
    void finish_sleeps_while_a_stop_awaits_its_acknowledgement();
};

void StopRetryTest::retries_until_the_server_takes_it_data()
{
    QTest::addColumn<QString>("newer_move");
    QTest::addColumn<expected::Messages>("delivered");
    QTest::addColumn<State>("north_south");
    QTest::addColumn<State>("west_east");

    QTest::newRow("nothing newer: both stops, north-south first")
        << QString() << expected::stop() << State::Idle << State::Idle;
    QTest::newRow("a newer west move drops the west-east stop")
        << "west" << expected::Messages{expected::stop().at(0)} << State::Idle << State::Moving;
    QTest::newRow("a newer north move keeps the west-east stop")
        << "north" << expected::Messages{expected::stop().at(1)} << State::Moving << State::Idle;
}

void StopRetryTest::retries_until_the_server_takes_it()
{
    QFETCH(QString, newer_move);
    QFETCH(expected::Messages, delivered);
    QFETCH(State, north_south);
    QFETCH(State, west_east);

    LateServer server;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    proxy.move_west();
    proxy.stop();
    QVERIFY(proxy.motion.stop_pending());
    QCOMPARE(proxy.motion.state(Axis::NorthSouth), State::StopPending);
    QCOMPARE(proxy.motion.state(Axis::WestEast), State::StopPending);
    // A few retries against the refusing server change nothing.
    QVERIFY(!proxy.finish_stops(0.6));

    if (newer_move == QLatin1String("west"))
        proxy.move_west();
    else if (newer_move == QLatin1String("north"))
        proxy.move_north();
    QVERIFY(server.open());
    QVERIFY(proxy.finish_stops(10.0));

    QCOMPARE(server.take_messages(), delivered);
    QCOMPARE(proxy.motion.state(Axis::NorthSouth), north_south);
    QCOMPARE(proxy.motion.state(Axis::WestEast), west_east);
}

void StopRetryTest::finish_gives_up_when_its_time_is_up()
{
    LateServer server;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    proxy.move_east();
    proxy.stop();
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!proxy.finish_stops(0.5));
    // Generous: only a hang would take this long.
    QVERIFY(elapsed.elapsed() < 5000);
    QVERIFY(proxy.motion.stop_pending());
    QVERIFY(proxy.motion.in_motion());
}

void StopRetryTest::finish_delivers_when_the_server_comes_back()
{
    LateServer server;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    proxy.move_south();
    proxy.stop();
    QVERIFY(server.open());
    QVERIFY(proxy.finish_stops(5.0));
    QCOMPARE(server.take_messages(), expected::stop());
    QVERIFY(!proxy.motion.in_motion());
}

void StopRetryTest::last_resort_stops_only_what_moves()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    MotionGuard::last_resort_stop();
    proxy.move_west();
    QCOMPARE(sink.wait_for_messages(1), expected::west());
    sink.take_messages();

    MotionGuard::last_resort_stop();
    QCOMPARE(sink.wait_for_messages(1), expected::Messages{expected::stop().at(1)});
    QVERIFY(!proxy.motion.in_motion());

    // Nothing moves any more: a second call sends nothing.
    sink.take_messages();
    MotionGuard::last_resort_stop();
    QTest::qWait(200);
    QVERIFY(sink.take_messages().isEmpty());
}

void StopRetryTest::pending_stop_reaches_the_mount_it_ends_data()
{
    QTest::addColumn<bool>("other_server");
    QTest::newRow("another device on the same server") << false;
    QTest::newRow("another device on another server") << true;
}

void StopRetryTest::pending_stop_reaches_the_mount_it_ends()
{
    QFETCH(bool, other_server);
    LateServer first;
    MessageSink second;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), first.port());
    leave_stop_pending(proxy);
    start_control_on(proxy, OTHER_DEVICE, other_server ? second.port() : first.port());

    QVERIFY(first.open());
    QVERIFY(proxy.finish_stops(10.0));
    // The first mount's own stops, to its own server; nothing stops the other device.
    QCOMPARE(first.take_messages(), expected::stop());
    QVERIFY(!second.take_messages().join().contains("newSwitchVector"));
    QVERIFY(!proxy.motion.in_motion());
}

void StopRetryTest::last_resort_stops_every_mount_that_may_move()
{
    LateServer first;
    MessageSink second;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), first.port());
    leave_stop_pending(proxy);
    start_control_on(proxy, OTHER_DEVICE, second.port());
    proxy.move_north();
    QCOMPARE(second.wait_for_messages(2).size(), 2);
    second.take_messages();

    QVERIFY(first.open());
    MotionGuard::last_resort_stop();
    QCOMPARE(first.take_messages(), expected::stop());
    const QList<QByteArray> stopped = second.wait_for_messages(1);
    QCOMPARE(stopped.size(), 1);
    QVERIFY(stopped[0].contains("device=\"Mount B\" name=\"TELESCOPE_MOTION_NS\""));
    QVERIFY(!stopped[0].contains(">On<"));
    QVERIFY(!proxy.motion.in_motion());
}

void StopRetryTest::finish_sleeps_while_a_stop_awaits_its_acknowledgement()
{
    // A stop too large for the reader's window is never wholly acknowledged: each attempt waits
    // its full time for the acknowledgement.
    StalledReader reader;
    QVERIFY(reader.port() != 0);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), reader.port(), QString(4000, 'x'));
    leave_stop_pending(proxy);

    QElapsedTimer elapsed;
    elapsed.start();
    const double cpu_before = thread_cpu_seconds();
    QVERIFY(!proxy.finish_stops(1.5));
    const double cpu = thread_cpu_seconds() - cpu_before;
    const double wall = double(elapsed.elapsed()) / 1000.0;
    qInfo("waiting for acknowledgements: %.3f s CPU in %.3f s", cpu, wall);
    // Generous: a wait that sleeps uses a few percent of this; one that spins uses all of it.
    QVERIFY2(cpu < wall / 2, qPrintable(QStringLiteral("%1 s CPU in %2 s").arg(cpu).arg(wall)));
}

QTEST_GUILESS_MAIN(StopRetryTest)
#include "tst_stopretry.moc"
