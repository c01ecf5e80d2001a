// Connections opened ahead of the commands: a stop goes out on one that is already established
// when new connection requests are lost, one the server dropped costs only a fresh one, and the
// server keeps none of ours once control ends.
#include "batchreadingserver.h"
#include "loopbacksocket.h"
#include "mount/ulvasmountproxy.h"
#include "queueingserver.h"
#include "stdoutcapture.h"

#include <QtTest>
#include <unistd.h>

namespace {

const QByteArray WE_STOP = "name=\"TELESCOPE_MOTION_WE\"><oneSwitch name=\"MOTION_WEST\">Off";
const QByteArray NS_STOP = "name=\"TELESCOPE_MOTION_NS\"><oneSwitch name=\"MOTION_NORTH\">Off";
const QByteArray WEST = "<oneSwitch name=\"MOTION_WEST\">On";
const QByteArray NORTH = "<oneSwitch name=\"MOTION_NORTH\">On";

// Lets the kernel finish the handshakes begun without waiting.
void settle()
{
    QTest::qWait(200);
}

QByteArray all_received(const QList<QueueingServer::Connection> &connections)
{
    QByteArray bytes;
    for (const QueueingServer::Connection &connection : connections)
        bytes += connection.received;
    return bytes;
}

} // namespace

class ReadyConnectionsTest final : public QObject
{
    Q_OBJECT

private slots:
    // The server's room holds exactly the connections opened ahead, then it loses every request:
    // only a stop written on those gets through.
    void commands_go_out_while_new_connections_are_lost_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::newRow("connections opened ahead") << true;
        QTest::newRow("each command connecting first") << false;
    }

    void commands_go_out_while_new_connections_are_lost()
    {
        QFETCH(bool, ready);
        QueueingServer server(ReadyConnections::KEPT);
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
        // Without connections of ours, others take the room.
        QList<int> others;
        if (ready)
            proxy.keep_connections_ready(true);
        for (int i = 0; !ready && i < ReadyConnections::KEPT; ++i)
            others.append(connect_loopback(server.port(), true));
        settle();
        StdoutCapture console;
        proxy.stop();
        const QString lines = console.take();
        const QByteArray received = all_received(server.drain());
        for (const int fd : qAsConst(others))
            ::close(fd);
        QCOMPARE(proxy.motion.in_motion(), !ready);
        QCOMPARE(received.contains(NS_STOP), ready);
        QCOMPARE(received.contains(WE_STOP), ready);
        QCOMPARE(lines.contains(QLatin1String("INDI Socket hiba")), !ready);
        // The north-south stop is written first.
        if (ready)
            QVERIFY(received.indexOf(NS_STOP) < received.indexOf(WE_STOP));
    }

    // A server may read a connection it accepted long ago before an earlier message on another.
    // No command waits for that: one that may have overtaken an earlier message of its axis goes
    // out again once the server has read that one, a stop staying pending until then. Whatever
    // the server read first, the last it reads of each axis is our last command.
    void messages_reach_the_server_in_order()
    {
        BatchReadingServer server;
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
        proxy.keep_connections_ready(true);
        settle();
        proxy.move_west();
        proxy.stop();
        // The stop overtook the move, and says so until its copy behind the move is out.
        QVERIFY(proxy.motion.stop_pending());
        QVERIFY(proxy.finish_stops(5.0));
        QTRY_VERIFY_WITH_TIMEOUT(
            server.received().lastIndexOf(WE_STOP) > server.received().lastIndexOf(WEST), 5000);
        proxy.move_north();
        proxy.stop();
        proxy.move_west();
        proxy.serve_until([] { return false; }, 10 * BatchReadingServer::BATCH_MS / 1000.0);
        const QByteArray received = server.received();
        QVERIFY2(received.lastIndexOf(WE_STOP) < received.lastIndexOf(WEST), received.constData());
        QVERIFY(received.lastIndexOf(NORTH) < received.lastIndexOf(NS_STOP));
        proxy.keep_connections_ready(false);
    }

    // A connection the server closed while it waited is not used: the command takes a fresh one.
    void dropped_connection_costs_a_fresh_one()
    {
        QueueingServer server(ReadyConnections::KEPT + 1);
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
        proxy.keep_connections_ready(true);
        settle();
        QCOMPARE(server.drain().size(), ReadyConnections::KEPT);
        StdoutCapture console;
        proxy.move_west();
        const QString lines = console.take();
        QVERIFY2(lines.isEmpty(), qPrintable(lines));
        QVERIFY(all_received(server.drain()).contains(WEST));
        proxy.keep_connections_ready(false);
    }

    // A few wait while control runs, each used for one message; none is left once it ends.
    void server_keeps_none_once_control_ends()
    {
        QueueingServer server(2 * ReadyConnections::KEPT);
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
        proxy.keep_connections_ready(true);
        settle();
        proxy.move_west();
        proxy.keep_connections_ready(false);
        QCOMPARE(proxy.ready_connections(), 0);
        settle();
        const QList<QueueingServer::Connection> connections = server.drain();
        QVERIFY(connections.size() <= ReadyConnections::KEPT + 1);
        int carrying = 0;
        for (const QueueingServer::Connection &connection : connections) {
            QVERIFY(connection.closed_by_client);
            carrying += connection.received.isEmpty() ? 0 : 1;
        }
        QCOMPARE(carrying, 1);
    }
};

QTEST_MAIN(ReadyConnectionsTest)
#include "tst_readyconnections.moc"
