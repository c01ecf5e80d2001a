/*
 * Checks the mount driver that other tests rely on to ignore stops: how many stops it ignores,
 * whether it offers an abort, and what each does to a moving axis. Each test case starts its own
 * server through start_mount, so the driver's counters begin at zero and can be compared as
 * absolute numbers. A motion is judged from three sides: the switches and state of its property,
 * the coordinate that runs while it moves, and the driver's own counts of stops and aborts. The
 * counts are waited for first, since they rise for ignored stops too and so show that a command
 * was handled.
 */
#include "indiserverfixture.h"

#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QString DEVICE = QStringLiteral("Stubborn Mount");
const QString COORD = QStringLiteral("EQUATORIAL_EOD_COORD");
const QString STATS = QStringLiteral("STUBBORN_STATS");
const QString ABORT = QStringLiteral("TELESCOPE_ABORT_MOTION");
constexpr int WAIT_MS = 5000;

// One axis as the tests use it: on_element is the direction they start, off_element the opposite
// one that must stay Off, and coordinate the element of COORD that changes while the axis moves.
struct Axis
{
    QString property;
    QString on_element;
    QString off_element;
    QString coordinate;
};

const Axis WE{QStringLiteral("TELESCOPE_MOTION_WE"), QStringLiteral("MOTION_WEST"),
              QStringLiteral("MOTION_EAST"), QStringLiteral("RA")};
const Axis NS{QStringLiteral("TELESCOPE_MOTION_NS"), QStringLiteral("MOTION_NORTH"),
              QStringLiteral("MOTION_SOUTH"), QStringLiteral("DEC")};

// Gives null after a warning when the server does not start, because QVERIFY returns without a
// value and cannot be used here; callers must check the pointer before using it. Variables not in
// the map are not set by the test, which leaves the driver to its defaults.
std::unique_ptr<IndiServerFixture> start_mount(const QMap<QString, QString> &environment)
{
    auto server = std::make_unique<IndiServerFixture>(DEVICE, QStringLiteral(STUBBORN_MOUNT),
                                                      QString(), STATS);
    server->set_driver_environment(environment);
    const QString failure = server->start();
    if (!failure.isEmpty())
        qWarning("%s", qPrintable(failure));
    return failure.isEmpty() ? std::move(server) : nullptr;
}

QString coordinate(const IndiServerFixture &server, const Axis &axis)
{
    return server.property(COORD).value(axis.coordinate);
}

// An element missing from the answer reads as -1, so it cannot pass for a count of 0.
double stat(const IndiServerFixture &server, const QString &element)
{
    return server.property(STATS).value(element, QStringLiteral("-1")).toDouble();
}

// Clears both directions in one command, for example
// TELESCOPE_MOTION_WE.MOTION_WEST=Off;MOTION_EAST=Off, so it counts as one stop.
void stop(const IndiServerFixture &server, const Axis &axis)
{
    server.set_property(
        QStringLiteral("%1.%2=Off;%3=Off").arg(axis.property, axis.on_element, axis.off_element));
}

// Several polls of the driver (every 250 ms) apart.
bool stands_still(const IndiServerFixture &server, const Axis &axis)
{
    const QString before = coordinate(server, axis);
    QThread::msleep(1200);
    return coordinate(server, axis) == before;
}

} // namespace

// Lets an Axis be a column of test data; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Axis)

// The test driver that does not stop, run by the real indiserver and seen as any client sees it.
class StubbornMountTest final : public QObject
{
    Q_OBJECT

private slots:
    void axis_stops_data();
    void axis_stops();
    void abort_stops_both_axes();
    void abort_left_out_data();
    void abort_left_out();
};

void StubbornMountTest::axis_stops_data()
{
    QTest::addColumn<Axis>("axis");
    QTest::addColumn<QString>("ignored_stops");
    QTest::addColumn<bool>("first_stop_taken");
    QTest::addColumn<bool>("second_stop_taken");

    // An empty value means the variable is left unset, so these two rows test the default.
    QTest::newRow("west-east, every stop ignored") << WE << QString() << false << false;
    QTest::newRow("north-south, every stop ignored") << NS << QString() << false << false;
    QTest::newRow("west-east, -1 ignores every stop")
        << WE << QStringLiteral("-1") << false << false;
    QTest::newRow("west-east, second stop taken") << WE << QStringLiteral("1") << false << true;
    QTest::newRow("north-south, second stop taken") << NS << QStringLiteral("1") << false << true;
    QTest::newRow("west-east, no stop ignored") << WE << QStringLiteral("0") << true << true;
}

void StubbornMountTest::axis_stops()
{
    QFETCH(Axis, axis);
    QFETCH(QString, ignored_stops);
    QFETCH(bool, first_stop_taken);
    QFETCH(bool, second_stop_taken);
    QMap<QString, QString> environment;
    if (!ignored_stops.isEmpty())
        environment.insert(QStringLiteral("STUBBORN_IGNORED_STOPS"), ignored_stops);
    const auto server = start_mount(environment);
    QVERIFY(server);
    QCOMPARE(stat(*server, QStringLiteral("STOPS")), 0.0);

    const QString at_rest = coordinate(*server, axis);
    server->set_property(axis.property + QLatin1Char('.') + axis.on_element + "=On");
    QVERIFY(server->wait_for(axis.property, axis.on_element, QStringLiteral("On")));
    QCOMPARE(server->property_state(axis.property), QStringLiteral("Busy"));
    // The axis must be seen moving first, or standing still after a stop would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(coordinate(*server, axis) != at_rest, WAIT_MS);

    const bool taken[] = {first_stop_taken, second_stop_taken};
    for (int i = 0; i < 2; ++i) {
        stop(*server, axis);
        // With one ignored stop, the first pass waits for count 1 and expects On and Busy, the
        // second waits for 2 and expects Off and Idle. With none ignored, the second stop reaches
        // an axis already at rest and must still be counted.
        QTRY_COMPARE_WITH_TIMEOUT(stat(*server, QStringLiteral("STOPS")), double(i + 1), WAIT_MS);
        const QMap<QString, QString> motion = server->property(axis.property);
        QCOMPARE(motion.value(axis.on_element),
                 taken[i] ? QStringLiteral("Off") : QStringLiteral("On"));
        QCOMPARE(motion.value(axis.off_element), QStringLiteral("Off"));
        QCOMPARE(server->property_state(axis.property),
                 taken[i] ? QStringLiteral("Idle") : QStringLiteral("Busy"));
        // Works both ways: after an ignored stop the coordinate has to keep changing.
        QCOMPARE(stands_still(*server, axis), taken[i]);
    }
    QCOMPARE(stat(*server, QStringLiteral("ABORTS")), 0.0);
}

void StubbornMountTest::abort_stops_both_axes()
{
    const auto server = start_mount({});
    QVERIFY(server);
    for (const Axis &axis : {WE, NS}) {
        server->set_property(axis.property + QLatin1Char('.') + axis.on_element + "=On");
        QVERIFY(server->wait_for(axis.property, axis.on_element, QStringLiteral("On")));
        stop(*server, axis);
    }
    // One count covers both axes, one stop from each.
    QTRY_COMPARE_WITH_TIMEOUT(stat(*server, QStringLiteral("STOPS")), 2.0, WAIT_MS);
    // Both axes must still be moving here, otherwise the Idle expected below would not be the
    // abort's doing.
    QCOMPARE(server->property_state(WE.property), QStringLiteral("Busy"));
    QCOMPARE(server->property_state(NS.property), QStringLiteral("Busy"));

    server->set_property(ABORT + QStringLiteral(".ABORT=On"));
    QTRY_COMPARE_WITH_TIMEOUT(stat(*server, QStringLiteral("ABORTS")), 1.0, WAIT_MS);
    for (const Axis &axis : {WE, NS}) {
        const QMap<QString, QString> motion = server->property(axis.property);
        QCOMPARE(motion.value(axis.on_element), QStringLiteral("Off"));
        QCOMPARE(motion.value(axis.off_element), QStringLiteral("Off"));
        QCOMPARE(server->property_state(axis.property), QStringLiteral("Idle"));
        QVERIFY(stands_still(*server, axis));
    }
    // An abort must not be counted as a stop.
    QCOMPARE(stat(*server, QStringLiteral("STOPS")), 2.0);
}

void StubbornMountTest::abort_left_out_data()
{
    QTest::addColumn<QString>("abort");
    QTest::addColumn<bool>("defined");

    QTest::newRow("by default") << QString() << true;
    QTest::newRow("STUBBORN_ABORT=1") << QStringLiteral("1") << true;
    QTest::newRow("STUBBORN_ABORT=0") << QStringLiteral("0") << false;
}

void StubbornMountTest::abort_left_out()
{
    QFETCH(QString, abort);
    QFETCH(bool, defined);
    QMap<QString, QString> environment;
    if (!abort.isEmpty())
        environment.insert(QStringLiteral("STUBBORN_ABORT"), abort);
    const auto server = start_mount(environment);
    QVERIFY(server);
    // Shows that the device answers, so an empty abort property below means it was left out, not
    // that nothing could be read.
    QVERIFY(!server->property(WE.property).isEmpty());
    QCOMPARE(!server->property(ABORT).isEmpty(), defined);
}

QTEST_GUILESS_MAIN(StubbornMountTest)
#include "tst_stubbornmount.moc"
