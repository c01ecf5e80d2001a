/*
 * Checks axis reversal without a device or a server: one table of rows feeds AxisReverser's
 * apply() and turns(), the other MouseCaptureThread's state_text(). QtTest runs a _data slot
 * first, then calls the slot of the same name once per row, which fetches its columns by name. The
 * two halves meet in the told direction: the first table derives it from the gesture, the second
 * starts from it and checks the words shown.
 */
#include "control/axisreverser.h"
#include "control/mousecapturethread.h"

#include <QtTest>

// addColumn() and QFETCH look column types up in the meta-type system, so both types must be
// declared to it.
Q_DECLARE_METATYPE(GestureIntent)
Q_DECLARE_METATYPE(AxisReversal)

// The reversal alone: what a gesture asks for and the reversed axes -> the direction told.
class AxisReverserTest final : public QObject
{
    Q_OBJECT

private slots:
    void turns_only_reversed_axes_data()
    {
        QTest::addColumn<GestureIntent>("asked");
        QTest::addColumn<AxisReversal>("reversal");
        QTest::addColumn<GestureIntent>("told");
        using I = GestureIntent;
        // The first flag swaps north and south, the second west and east.
        const AxisReversal none{false, false}, ns{true, false}, we{false, true}, both{true, true};

        QTest::newRow("nothing reversed: west stays west") << I::MoveWest << none << I::MoveWest;
        QTest::newRow("nothing reversed: north stays north")
            << I::MoveNorth << none << I::MoveNorth;
        QTest::newRow("E-W reversed: west becomes east") << I::MoveWest << we << I::MoveEast;
        QTest::newRow("E-W reversed: east becomes west") << I::MoveEast << we << I::MoveWest;
        QTest::newRow("E-W reversed: north stays north") << I::MoveNorth << we << I::MoveNorth;
        QTest::newRow("N-S reversed: north becomes south") << I::MoveNorth << ns << I::MoveSouth;
        QTest::newRow("N-S reversed: south becomes north") << I::MoveSouth << ns << I::MoveNorth;
        QTest::newRow("N-S reversed: east stays east") << I::MoveEast << ns << I::MoveEast;
        QTest::newRow("both reversed: south becomes north") << I::MoveSouth << both << I::MoveNorth;
        QTest::newRow("both reversed: east becomes west") << I::MoveEast << both << I::MoveWest;
        // From here on the intents are no directions: even with both flags set they must come
        // through unchanged.
        QTest::newRow("a release still stops") << I::Stop << both << I::Stop;
        QTest::newRow("the wheel's click is no direction")
            << I::ToggleTracking << both << I::ToggleTracking;
        QTest::newRow("a rate step is no direction") << I::RateUp << both << I::RateUp;
        QTest::newRow("nothing asked, nothing told") << I::None << both << I::None;
    }

    void turns_only_reversed_axes()
    {
        QFETCH(GestureIntent, asked);
        QFETCH(AxisReversal, reversal);
        QFETCH(GestureIntent, told);
        QCOMPARE(AxisReverser::apply(asked, reversal), told);
        // turns() must agree with apply(), being true exactly when the intent changed: MoveWest
        // under we gives MoveEast, so true; MoveNorth under we stays MoveNorth, so false.
        QCOMPARE(AxisReverser::turns(asked, reversal), told != asked);
    }

    // The direction told, the way the gesture points, and the reversed axis.
    void texts_tell_the_direction_told_and_the_reversal_data()
    {
        QTest::addColumn<CaptureState>("told");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("turned");
        // The input is the direction after the reversal, so only the second word flips: South
        // normally reads LE, but here an up gesture led to it, hence FEL.
        QTest::newRow("south from the up gesture") << CaptureState::South << "DÉL / LE"
                                                   << "DÉL / FEL (É-D FORDÍTVA)";
        QTest::newRow("north from the down gesture") << CaptureState::North << "ÉSZAK / FEL"
                                                     << "ÉSZAK / LE (É-D FORDÍTVA)";
        QTest::newRow("east from the left button") << CaptureState::East << "KELET / JOBBRA"
                                                   << "KELET / BALRA (K-NY FORDÍTVA)";
        QTest::newRow("west from the right button") << CaptureState::West << "NYUGAT / BALRA"
                                                    << "NYUGAT / JOBBRA (K-NY FORDÍTVA)";
        // A rest is no direction: a reversal has nothing to add to it.
        QTest::newRow("a stop") << CaptureState::Stopped << "ÁLL (Stop)"
                                << "ÁLL (Stop)";
    }

    void texts_tell_the_direction_told_and_the_reversal()
    {
        QFETCH(CaptureState, told);
        QFETCH(QString, plain);
        QFETCH(QString, turned);
        // Without the second argument the text must carry no note of a reversal.
        QCOMPARE(MouseCaptureThread::state_text(told), plain);
        QCOMPARE(MouseCaptureThread::state_text(told, true), turned);
    }
};

QTEST_GUILESS_MAIN(AxisReverserTest)
#include "tst_axisreverser.moc"
