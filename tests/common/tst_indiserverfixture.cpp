#include "indiserverfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the simulator itself writes into ~/.indi when the mount has been parked.
const QByteArray PARKED = R"(<parkdata>
    <device name="Skywatcher Alt-Az">
        <parkstatus>
true
        </parkstatus>
        <parkposition>
            <axis1position>
6.000016
            </axis1position>
            <axis2position>
90.000000
            </axis2position>
        </parkposition>
    </device>
</parkdata>
)";

// A process that is gone, or a zombie that only waits to be reaped.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
}

QList<qint64> child_processes(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &word : file.readAll().split(' '))
            if (!word.trimmed().isEmpty())
                pids.append(word.trimmed().toLongLong());
    return pids;
}

} // namespace

// The fixture's server shares no state with the machine it runs on, and does not outlive the
// test that started it.
class IndiServerFixtureTest final : public QObject
{
    Q_OBJECT

private slots:
    void mount_parked_in_users_home_stays_unparked();
    void server_dies_with_a_crashed_test();
    void named_drivers_share_one_server();
};

// Each driver answers under the name it was started with, never under its own default, and the
// server's HOME is the fixture's.
void IndiServerFixtureTest::named_drivers_share_one_server()
{
    const QString mount = QStringLiteral("Távcső \u2116 1");
    const QString focuser = QStringLiteral("Fókusz B");
    IndiServerFixture server(
        {{QStringLiteral("indi_simulator_telescope"), mount, QStringLiteral("TELESCOPE_SLEW_RATE")},
         {QStringLiteral("indi_simulator_focus"), focuser, QStringLiteral("REL_FOCUS_POSITION")}});
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(server.device_name(), mount);
    QVERIFY(!server.property(QStringLiteral("TELESCOPE_MOTION_NS")).isEmpty());
    QVERIFY(!server.property_of(focuser, QStringLiteral("FOCUS_MOTION")).isEmpty());
    QVERIFY(server.property_of(QStringLiteral("Focuser Simulator"), QStringLiteral("CONNECTION"))
                .isEmpty());
    QVERIFY(server.property_of(QStringLiteral("Telescope Simulator"), QStringLiteral("CONNECTION"))
                .isEmpty());
}

void IndiServerFixtureTest::mount_parked_in_users_home_stays_unparked()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".indi")));
    QFile park(home.filePath(QStringLiteral(".indi/ParkData.xml")));
    QVERIFY(park.open(QIODevice::WriteOnly));
    QCOMPARE(park.write(PARKED), qint64(PARKED.size()));
    park.close();
    const QByteArray own_home = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());

    IndiServerFixture server;
    const QString failure = server.start();
    qputenv("HOME", own_home);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(server.property(QStringLiteral("TELESCOPE_PARK")).value(QStringLiteral("UNPARK")),
             QStringLiteral("On"));
    // Nor does the fixture's server write into the user's ~/.indi.
    QCOMPARE(QDir(home.filePath(QStringLiteral(".indi"))).entryList(QDir::Files),
             QStringList{QStringLiteral("ParkData.xml")});
}

// A test that aborts with its server running: the server and its driver go too, and ctest's
// output pipe is not held open by them.
void IndiServerFixtureTest::server_dies_with_a_crashed_test()
{
    QProcess probe;
    probe.start(QStringLiteral(ABANDONED_SERVER_PROBE), QStringList{});
    QVERIFY(probe.waitForStarted(5000));
    QVERIFY2(probe.waitForReadyRead(20000), probe.readAllStandardError().constData());
    const qint64 server = probe.readLine().trimmed().toLongLong();
    QVERIFY(server > 0);
    QVERIFY(alive(server));
    const QList<qint64> drivers = child_processes(server);
    QCOMPARE(drivers.size(), 1);

    probe.write("\n");
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QTRY_VERIFY_WITH_TIMEOUT(!alive(server), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!alive(drivers.first()), 10000);
}

QTEST_GUILESS_MAIN(IndiServerFixtureTest)
#include "tst_indiserverfixture.moc"
