// Stops that the link swallowed: retried until a server takes them, never after a newer move of
// the same axis, given up only when the caller's time is up; and the last-resort stop that the
// crash and exit handlers send.
#include "expectedmessages.h"
#include "lateserver.h"
#include "messagesink.h"
#include "ulvasmountproxy.h"

#include <QElapsedTimer>
#include <QtTest>
#include <poll.h>

namespace {

using Axis = MotionGuard::Axis;
using State = MotionGuard::State;

// Waits as the capture worker does and moves the retries on, until nothing is pending.
bool drive_retries(StopRetrier &retrier, int timeout_ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (retrier.pending() && elapsed.elapsed() < timeout_ms) {
        pollfd polled{retrier.fd(), POLLOUT, 0};
        ::poll(&polled, 1, qMin(retrier.timeout_ms(), 100));
        retrier.advance();
    }
    return !retrier.pending();
}

} // namespace

Q_DECLARE_METATYPE(MotionGuard::State)

class StopRetryTest final : public QObject
{
    Q_OBJECT

private slots:
    void retriesUntilTheServerTakesIt_data();
    void retriesUntilTheServerTakesIt();
    void finishGivesUpWhenItsTimeIsUp();
    void finishDeliversWhenTheServerComesBack();
    void lastResortStopsOnlyWhatMoves();
};

void StopRetryTest::retriesUntilTheServerTakesIt_data()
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

void StopRetryTest::retriesUntilTheServerTakesIt()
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
    QVERIFY(!drive_retries(proxy.stop_retrier, 600));

    if (newer_move == QLatin1String("west"))
        proxy.move_west();
    else if (newer_move == QLatin1String("north"))
        proxy.move_north();
    QVERIFY(server.open());
    QVERIFY(drive_retries(proxy.stop_retrier, 10000));

    QCOMPARE(server.takeMessages(), delivered);
    QCOMPARE(proxy.motion.state(Axis::NorthSouth), north_south);
    QCOMPARE(proxy.motion.state(Axis::WestEast), west_east);
}

void StopRetryTest::finishGivesUpWhenItsTimeIsUp()
{
    LateServer server;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    proxy.move_east();
    proxy.stop();
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!proxy.stop_retrier.finish(0.5));
    // Generous: only a hang would take this long.
    QVERIFY(elapsed.elapsed() < 5000);
    QVERIFY(proxy.motion.stop_pending());
    QVERIFY(proxy.motion.in_motion());
}

void StopRetryTest::finishDeliversWhenTheServerComesBack()
{
    LateServer server;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    proxy.move_south();
    proxy.stop();
    QVERIFY(server.open());
    QVERIFY(proxy.stop_retrier.finish(5.0));
    QCOMPARE(server.takeMessages(), expected::stop());
    QVERIFY(!proxy.motion.in_motion());
}

void StopRetryTest::lastResortStopsOnlyWhatMoves()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    MotionGuard::last_resort_stop();
    proxy.move_west();
    QCOMPARE(sink.waitForMessages(1), expected::west());
    sink.takeMessages();

    MotionGuard::last_resort_stop();
    QCOMPARE(sink.waitForMessages(1), expected::Messages{expected::stop().at(1)});
    QVERIFY(!proxy.motion.in_motion());

    // Nothing moves any more: a second call sends nothing.
    sink.takeMessages();
    MotionGuard::last_resort_stop();
    QTest::qWait(200);
    QVERIFY(sink.takeMessages().isEmpty());
}

QTEST_GUILESS_MAIN(StopRetryTest)
#include "tst_stopretry.moc"
