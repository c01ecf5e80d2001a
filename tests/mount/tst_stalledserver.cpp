// A server that stalls (its process stopped, its kernel still accepting and acknowledging) reads
// what waited on its connections in an order of its own once it goes on. Whatever point of a tap
// it stalls at, the last it reads of the west-east axis is our stop, and until the stop is known
// to come after the move, the proxy says that the mount may still move. Against the real
// indiserver and telescope simulator, driven as the capture worker drives the proxy.
#include "indiserverfixture.h"
#include "mount/ulvasmountproxy.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");

// The server's state, once it has settled, and again a while later: a late move would show.
bool west_east_stays_off(const IndiServerFixture &server)
{
    if (!server.wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("Off"), 10000))
        return false;
    QTest::qWait(1500);
    return server.property(WE).value(QStringLiteral("MOTION_WEST")) == QLatin1String("Off");
}

} // namespace

class StalledServerTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Where the stall begins, relative to a 0.3 s tap, and how long it lasts.
    void tap_during_a_stall_ends_stopped_data()
    {
        QTest::addColumn<int>("pause_before_press_ms"); // negative: after the press
        QTest::addColumn<int>("stall_ms");
        QTest::addColumn<bool>("wheel_step");
        QTest::newRow("stalled before the press, 2.5 s") << 800 << 2500 << false;
        QTest::newRow("stalled before the press, 5.5 s") << 800 << 5500 << false;
        QTest::newRow("stalled before the press, a wheel step after the release")
            << 800 << 2500 << true;
        QTest::newRow("stalled while held") << -150 << 2500 << false;
        QTest::newRow("stalled just before the release") << -290 << 2500 << false;
    }

    void tap_during_a_stall_ends_stopped()
    {
        QFETCH(int, pause_before_press_ms);
        QFETCH(int, stall_ms);
        QFETCH(bool, wheel_step);
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), m_server.port(), m_server.device_name());
        proxy.fetch_slew_rates();
        proxy.keep_connections_ready(true);
        QTest::qWait(200);
        QElapsedTimer stalled;
        if (pause_before_press_ms >= 0) {
            m_server.pause();
            stalled.start();
            QTest::qWait(pause_before_press_ms);
        }
        proxy.move_west();
        if (pause_before_press_ms < 0) {
            QTest::qWait(-pause_before_press_ms);
            m_server.pause();
            stalled.start();
        }
        QTest::qWait(qMax(0, 300 + qMin(pause_before_press_ms, 0)));
        proxy.stop();
        // A wheel step after the release goes out too, and leaves the stop's follow-up as it is.
        if (wheel_step)
            proxy.set_slew_rate(proxy.current_rate_idx + 1);
        // While the server has not read the move, the stop cannot be known to come after it.
        const bool stopped = proxy.finish_stops(qMax(0.1, (stall_ms - stalled.elapsed()) / 1000.0));
        if (pause_before_press_ms >= 0)
            QVERIFY(!stopped && proxy.motion.in_motion());
        m_server.resume();
        QVERIFY(proxy.finish_stops(10.0));
        QVERIFY(!proxy.motion.in_motion());
        QVERIFY(west_east_stays_off(m_server));
        proxy.keep_connections_ready(false);
    }

    // A stall that outlasts control: its end says the mount may still move, and the stop still
    // goes out once the server is back.
    void stall_outlasting_the_end_leaves_the_stop_pending()
    {
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), m_server.port(), m_server.device_name());
        proxy.keep_connections_ready(true);
        QTest::qWait(200);
        m_server.pause();
        proxy.move_west();
        proxy.stop();
        QVERIFY(!proxy.finish_stops(0.5));
        proxy.keep_connections_ready(false);
        QVERIFY(proxy.motion.stop_pending());
        m_server.resume();
        QVERIFY(proxy.finish_stops(5.0));
        QVERIFY(m_server.wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("Off"), 10000));
    }

private:
    IndiServerFixture m_server;
};

QTEST_MAIN(StalledServerTest)
#include "tst_stalledserver.moc"
