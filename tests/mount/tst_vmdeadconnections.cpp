// Connections opened ahead that die silently, as when a NAT or firewall forgets idle connections
// and drops their packets while new connections pass: a press still moves the mount and its
// release still stops it. Soon after the drop a message written into a dead connection costs a
// fresh one; once keepalive has found them dead, none is used at all. Against the real indiserver
// and telescope simulator; runs in the VM as root, which drops the packets with tc.
#include "indiserverfixture.h"
#include "mount/ulvasmountproxy.h"
#include "stdoutcapture.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <unistd.h>

namespace {

const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");

bool tc(const QString &arguments, QString *output = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("tc"), arguments.split(QLatin1Char(' ')));
    const bool finished = tool.waitForFinished(10000);
    if (output)
        *output = QString::fromLocal8Bit(tool.readAll());
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The local ports of this machine's established IPv4 connections to port.
QList<quint16> connections_to(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    QList<quint16> ports;
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine(); // the column names
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        // local_address rem_address st, addresses as HEXIP:HEXPORT, 01 established
        if (columns.size() > 3 && columns[2].split(':').value(1).toUInt(nullptr, 16) == port &&
            columns[3] == "01")
            ports.append(quint16(columns[1].split(':').value(1).toUInt(nullptr, 16)));
    }
    return ports;
}

// Every packet of these connections, either way, goes to a band that loses them all.
QString drop_connections(const QList<quint16> &ports)
{
    QString output;
    if (!tc(QStringLiteral("qdisc add dev lo root handle 1: prio"), &output) ||
        !tc(QStringLiteral("qdisc add dev lo parent 1:3 handle 30: netem loss 100%"), &output))
        return output;
    for (const quint16 port : ports) {
        for (const char *side : {"sport", "dport"}) {
            if (!tc(QStringLiteral("filter add dev lo parent 1: protocol ip prio 1 u32 match ip "
                                   "%1 %2 0xffff flowid 1:3")
                        .arg(QLatin1String(side))
                        .arg(port),
                    &output))
                return output;
        }
    }
    return {};
}

} // namespace

class VmDeadConnectionsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root for tc (run it in the VM)");
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void tap_through_dead_connections_data()
    {
        QTest::addColumn<int>("idle_s");
        QTest::addColumn<bool>("found_dead");
        // Written into before anything knew: a second for the acknowledgement, then afresh.
        QTest::newRow("at once") << 0 << false;
        // Keepalive has found them dead by then: fresh ones wait instead.
        QTest::newRow("after 35 s") << 35 << true;
    }

    void tap_through_dead_connections()
    {
        QFETCH(int, idle_s);
        QFETCH(bool, found_dead);
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), m_server.port(), m_server.device_name());
        proxy.keep_connections_ready(true);
        QTest::qWait(300);
        const QList<quint16> ready = connections_to(m_server.port());
        QCOMPARE(ready.size(), ReadyConnections::KEPT);
        const auto restore = qScopeGuard([] { tc(QStringLiteral("qdisc del dev lo root")); });
        const QString error = drop_connections(ready);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // An idle capture worker sleeps: nothing looks at them until the press.
        QTest::qWait(idle_s * 1000);

        StdoutCapture console;
        proxy.move_west();
        // As the worker does while the button is held: a move written into a dead connection
        // goes again, afresh, once its acknowledgement is late.
        const auto moving = [&] {
            return m_server.property(WE).value(QStringLiteral("MOTION_WEST")) ==
                   QLatin1String("On");
        };
        QVERIFY(proxy.serve_until(moving, 10.0));
        QVERIFY2(proxy.last_send_error.isEmpty(), qPrintable(proxy.last_send_error));
        proxy.stop();
        QVERIFY(proxy.finish_stops(10.0));
        QVERIFY(m_server.wait_for(WE, QStringLiteral("MOTION_WEST"), QStringLiteral("Off")));
        const QString lines = console.take();
        if (found_dead)
            QVERIFY2(lines.isEmpty(), qPrintable(lines));
        proxy.keep_connections_ready(false);
    }

private:
    IndiServerFixture m_server;
};

QTEST_MAIN(VmDeadConnectionsTest)
#include "tst_vmdeadconnections.moc"
