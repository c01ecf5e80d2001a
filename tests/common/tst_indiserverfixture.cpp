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

} // namespace

// The fixture's server shares no state with the machine it runs on.
class IndiServerFixtureTest final : public QObject
{
    Q_OBJECT

private slots:
    void testMountParkedInUsersHomeStaysUnparked();
};

void IndiServerFixtureTest::testMountParkedInUsersHomeStaysUnparked()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".indi")));
    QFile park(home.filePath(QStringLiteral(".indi/ParkData.xml")));
    QVERIFY(park.open(QIODevice::WriteOnly));
    QCOMPARE(park.write(PARKED), qint64(PARKED.size()));
    park.close();
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());

    IndiServerFixture server;
    const QString failure = server.start();
    qputenv("HOME", ownHome);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(server.property(QStringLiteral("TELESCOPE_PARK")).value(QStringLiteral("UNPARK")),
             QStringLiteral("On"));
    // Nor does the fixture's server write into the user's ~/.indi.
    QCOMPARE(QDir(home.filePath(QStringLiteral(".indi"))).entryList(QDir::Files),
             QStringList{QStringLiteral("ParkData.xml")});
}

QTEST_GUILESS_MAIN(IndiServerFixtureTest)
#include "tst_indiserverfixture.moc"
