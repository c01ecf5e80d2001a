/*
 * Runs a DeviceWatch against local servers that flood, stall, hang up or stay silent, and checks
 * memory growth, link state, retry pauses and the time it takes to stop. Each case sets up its
 * server first, as the watch needs the port, and attaches a ReportRecorder before start(). The
 * servers are declared ahead of the watch, so they outlive it.
 */
#include "blackholeserver.h"
#include "fakeindiserver.h"
#include "reportrecorder.h"
#include "watch/devicewatch.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature; both ways lead to the one
// macro that the memory test checks.
#define MIRVALO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRVALO_ADDRESS_SANITIZER 1
#endif
#endif

// Servers a real one never is: endless, oversized or stalled. The watch stays bounded, and
// lets go at once when told to.
class TestDeviceWatchBounds : public QObject
{
    Q_OBJECT

private slots:
    void endless_definitions_keep_memory_bounded();
    void huge_message_drops_connection();
    void stops_at_once_data();
    void stops_at_once();
    void backs_off_from_a_server_that_accepts_and_closes();
    void drops_a_server_that_never_speaks();
};

namespace {

const QString DEVICE = QStringLiteral("Scope");

// Resident memory of this process in KiB, or 0 when the status file or its VmRSS line is absent.
// The substr(6) steps over "VmRSS:", and stol skips the blanks and stops at the unit: "VmRSS:
// 5120 kB" gives 5120.
long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Each round adds a number property with a new name and defines the same motion switch again with
// a new element name: a count of 200 gives P0 to P199 and W0 to W199.
QByteArray definitions(int count)
{
    QByteArray xml;
    for (int i = 0; i < count; ++i)
        xml += "<defNumberVector device=\"Scope\" name=\"P" + QByteArray::number(i) +
               "\" state=\"Idle\" perm=\"ro\"><defNumber name=\"N\" format=\"%g\" min=\"0\" "
               "max=\"1\" step=\"0\">1</defNumber></defNumberVector>\n"
               "<setSwitchVector device=\"Scope\" name=\"TELESCOPE_MOTION_WE\" state=\"Busy\">"
               "<oneSwitch name=\"W" +
               QByteArray::number(i) +
               "\">On</oneSwitch>"
               "</setSwitchVector>\n";
    return xml;
}

// Accepts every connection and closes it at once, as an overloaded or misconfigured server
// (or a proxy with nothing behind it) does.
class ClosingServer final : public QTcpServer
{
protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket takes over the descriptor and is never queued as a pending connection, so the
        // client sees the connection open and then end.
        QTcpSocket socket;
        socket.setSocketDescriptor(descriptor);
        socket.close();
    }
};

} // namespace

void TestDeviceWatchBounds::endless_definitions_keep_memory_bounded()
{
#ifdef MIRVALO_ADDRESS_SANITIZER
    // Its quarantine keeps freed memory, and the flood runs many times slower.
    QSKIP("memory use means nothing under AddressSanitizer");
#endif
    FakeIndiServer server({FakeIndiServer::flood(definitions(200))});
    DeviceWatch watch(QStringLiteral("127.0.0.1"), server.port(), DEVICE);
    ReportRecorder reports(watch);
    watch.start();
    QVERIFY(
        reports.wait_for([&](const DeviceReport &) { return server.bytes_flooded() > 4 << 20; }));
    // The baseline is read after 4 MiB, so that what is allocated at the start does not count as
    // growth. Another 60 MiB then pass against a limit of 16 MiB, which a watch that kept the
    // stream would exceed.
    const long before = resident_kib();
    QVERIFY(reports.wait_for(
        [&](const DeviceReport &) { return server.bytes_flooded() > 64 << 20; }, 60000));
    QVERIFY2(resident_kib() - before < 16 * 1024,
             qPrintable(QStringLiteral("grew by %1 KiB").arg(resident_kib() - before)));
    // Dropping the flood would keep memory low too, so the link must still be up.
    QCOMPARE(reports.last().link, DeviceReport::Link::Connected);
    QVERIFY(reports.last().west_east.has_value());
}

void TestDeviceWatchBounds::huge_message_drops_connection()
{
    // The text element is opened and never closed, so the 64 KiB blocks that follow all belong to
    // one message without end.
    FakeIndiServer server({FakeIndiServer::send("<defTextVector device=\"Scope\" name=\"T\">"
                                                "<defText name=\"a\">"),
                           FakeIndiServer::flood(QByteArray(64 * 1024, 'a'))});
    DeviceWatch watch(QStringLiteral("127.0.0.1"), server.port(), DEVICE);
    ReportRecorder reports(watch);
    watch.start();
    QVERIFY(reports.wait_for([](const DeviceReport &r) {
        return r.link == DeviceReport::Link::Lost && r.link_error.contains(QLatin1String("longer"));
    }));
    QVERIFY(server.bytes_flooded() < 8 << 20);
}

void TestDeviceWatchBounds::stops_at_once_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("server that never reads nor answers") << 0;
    QTest::newRow("server whose accept queue is full") << 1;
    QTest::newRow("pause before reconnecting") << 2;
}

void TestDeviceWatchBounds::stops_at_once()
{
    QFETCH(int, kind);
    FakeIndiServer silent({}, false);
    BlackHoleServer black_hole;
    const quint16 port = kind == 0 ? silent.port() : kind == 1 ? black_hole.port() : quint16(1);
    QVERIFY(port != 0);
    // Held by pointer so that its destruction can be triggered, and timed, at a chosen moment.
    auto watch = std::make_unique<DeviceWatch>(QStringLiteral("127.0.0.1"), port, DEVICE);
    ReportRecorder reports(*watch);
    watch->start();
    // Time for the watch to get into the state under test before it is told to stop.
    QTest::qWait(500);
    if (kind == 2)
        QCOMPARE(reports.last().link, DeviceReport::Link::Lost);
    QElapsedTimer timer;
    timer.start();
    watch.reset();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void TestDeviceWatchBounds::backs_off_from_a_server_that_accepts_and_closes()
{
    ClosingServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    DeviceWatch watch(QStringLiteral("127.0.0.1"), server.serverPort(), DEVICE);
    ReportRecorder reports(watch);
    QList<int> pauses;
    connect(&watch, &DeviceWatch::report_changed, this, [&](const DeviceReport &r) {
        if (r.link == DeviceReport::Link::Lost)
            pauses << r.retry_seconds;
    });
    watch.start();
    // Capped at a few seconds: the user at the mount waits no longer for a server back up.
    QVERIFY(reports.wait_for([&](const DeviceReport &) { return pauses.size() >= 5; }, 30000));
    // The pause doubles up to the cap: after 4 would come 8, which becomes 5. The fifth Lost
    // report follows 1 + 2 + 4 + 5 = 12 seconds of pauses, well within the 30 allowed.
    QCOMPARE(pauses.mid(0, 5), (QList<int>{1, 2, 4, 5, 5}));
    // Asked to try now, it does, and starts its pauses over.
    const int before = pauses.size();
    watch.retry_now();
    // Looks only at pauses noted after the request, since the list already holds a 1 from the
    // first round.
    QVERIFY(reports.wait_for([&](const DeviceReport &) { return pauses.mid(before).contains(1); },
                             30000));
}

// Accepted and asked, it never says a word: not a server without the device but a dead one.
void TestDeviceWatchBounds::drops_a_server_that_never_speaks()
{
    FakeIndiServer silent({});
    DeviceWatch watch(QStringLiteral("127.0.0.1"), silent.port(), DEVICE);
    ReportRecorder reports(watch);
    watch.start();
    // The link counts as up before the server has said a word, so the Lost awaited next is the end
    // of an open connection, not a failed attempt.
    QVERIFY(reports.wait_for(
        [](const DeviceReport &r) { return r.link == DeviceReport::Link::Connected; }));
    QVERIFY(reports.wait_for(
        [](const DeviceReport &r) {
            return r.link == DeviceReport::Link::Lost && !r.link_error.isEmpty();
        },
        30000));
}

QTEST_GUILESS_MAIN(TestDeviceWatchBounds)
#include "tst_devicewatchbounds.moc"
