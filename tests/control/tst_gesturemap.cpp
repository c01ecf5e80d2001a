/*
 * Feeds timed input events straight into a GestureMap and compares the intents it returns, with no
 * thread, device or mount involved. Each row of maps_gestures_data() is a sequence run through one
 * fresh map, so presses and releases earlier in a row decide what later events mean. Time is
 * passed in with each event, so double clicks are tested without waiting. The last two tests check
 * what forget_releases() wipes from that memory.
 */
#include "control/gesturemap.h"

#include <QtTest>
#include <linux/input-event-codes.h>

namespace {

struct TimedEvent
{
    double time;
    InputEvent event;
};
using Sequence = QList<TimedEvent>;
using Intents = QList<GestureIntent>;

// The value follows the kernel's key events: 1 is a press, 0 a release, 2 an autorepeat.
TimedEvent key(double time, quint16 code, qint32 value)
{
    return {time, {EV_KEY, code, value}};
}

TimedEvent wheel(double time, qint32 value)
{
    return {time, {EV_REL, REL_WHEEL, value}};
}

} // namespace

// These macros specialise a Qt template, so they must stand outside the unnamed namespace; the
// data columns need them.
Q_DECLARE_METATYPE(Sequence)
Q_DECLARE_METATYPE(Intents)

// The gesture rules alone: events with their times -> what each asks of the mount.
class GestureMapTest final : public QObject
{
    Q_OBJECT

private slots:
    // Every event yields one intent, so both lists of a row have the same length and an ignored
    // event is listed as None.
    void maps_gestures_data()
    {
        QTest::addColumn<Sequence>("events");
        QTest::addColumn<Intents>("intents");
        using I = GestureIntent;
        // Rows near the limit are built from the constant, so they still hold if the timeout is
        // changed.
        const double q = GestureMap::DOUBLE_CLICK_TIMEOUT;

        QTest::newRow("left held and released: west, then stop")
            << Sequence{key(0, BTN_LEFT, 1), key(1, BTN_LEFT, 0)} << Intents{I::MoveWest, I::Stop};
        QTest::newRow("right held and released: east, then stop")
            << Sequence{key(0, BTN_RIGHT, 1), key(1, BTN_RIGHT, 0)}
            << Intents{I::MoveEast, I::Stop};
        QTest::newRow("quick second left press: north")
            << Sequence{key(0, BTN_LEFT, 1), key(0.1, BTN_LEFT, 0), key(0.1 + q / 2, BTN_LEFT, 1)}
            << Intents{I::MoveWest, I::Stop, I::MoveNorth};
        QTest::newRow("quick second right press: south")
            << Sequence{key(0, BTN_RIGHT, 1), key(0.1, BTN_RIGHT, 0),
                        key(0.1 + q / 2, BTN_RIGHT, 1)}
            << Intents{I::MoveEast, I::Stop, I::MoveSouth};
        // The limit itself is excluded: only a gap shorter than q makes a double click.
        QTest::newRow("second press exactly at the limit is a single click")
            << Sequence{key(0, BTN_LEFT, 1), key(1, BTN_LEFT, 0), key(1 + q, BTN_LEFT, 1)}
            << Intents{I::MoveWest, I::Stop, I::MoveWest};
        // The left press comes 0.1 s after a release, but of the right button, so it is still a
        // first click.
        QTest::newRow("the other button's release makes no double click")
            << Sequence{key(0, BTN_RIGHT, 1), key(0.1, BTN_RIGHT, 0), key(0.2, BTN_LEFT, 1)}
            << Intents{I::MoveEast, I::Stop, I::MoveWest};
        // If "no release yet" were kept as time 0, this press would have a gap of 0 and come out
        // as north.
        QTest::newRow("first press at time zero is a single click")
            << Sequence{key(0, BTN_LEFT, 1)} << Intents{I::MoveWest};
        QTest::newRow("autorepeat asks for nothing")
            << Sequence{key(0, BTN_LEFT, 1), key(0.5, BTN_LEFT, 2)}
            << Intents{I::MoveWest, I::None};
        QTest::newRow("wheel click toggles tracking on press only")
            << Sequence{key(0, BTN_MIDDLE, 1), key(0.1, BTN_MIDDLE, 0)}
            << Intents{I::ToggleTracking, I::None};
        // Only the sign of the value counts: 3 gives a single RateUp, just as 1 does.
        QTest::newRow("wheel turns step the rate, one step per event")
            << Sequence{wheel(0, 1), wheel(0.1, -1), wheel(0.2, 3), wheel(0.3, -2)}
            << Intents{I::RateUp, I::RateDown, I::RateUp, I::RateDown};
        QTest::newRow("other axes and buttons ask for nothing")
            << Sequence{key(0, BTN_TASK, 1),
                        key(0.1, BTN_TASK, 0),
                        {0.2, {EV_REL, REL_X, 5}},
                        {0.3, {EV_REL, REL_HWHEEL, 1}}}
            << Intents{I::None, I::None, I::None, I::None};
        QTest::newRow("back side buttons focus inward while held")
            << Sequence{key(0, BTN_SIDE, 1), key(0.1, BTN_SIDE, 0), key(0.2, BTN_BACK, 1),
                        key(0.3, BTN_BACK, 0)}
            << Intents{I::FocusInward, I::FocusRelease, I::FocusInward, I::FocusRelease};
        QTest::newRow("forward side buttons focus outward while held")
            << Sequence{key(0, BTN_EXTRA, 1), key(0.1, BTN_EXTRA, 0), key(0.2, BTN_FORWARD, 1),
                        key(0.3, BTN_FORWARD, 0)}
            << Intents{I::FocusOutward, I::FocusRelease, I::FocusOutward, I::FocusRelease};
        // The second press comes 0.05 s after the release, yet it is plain FocusInward again: side
        // buttons have no double click.
        QTest::newRow("a side button never moves the mount, nor a quick second press")
            << Sequence{key(0, BTN_SIDE, 1), key(0.05, BTN_SIDE, 0), key(0.1, BTN_SIDE, 1),
                        key(0.2, BTN_SIDE, 2)}
            << Intents{I::FocusInward, I::FocusRelease, I::FocusInward, I::None};
        QTest::newRow("the wheel steps the focuser's step while a side button is held")
            << Sequence{key(0, BTN_EXTRA, 1), wheel(0.1, 1), wheel(0.2, -1), key(0.3, BTN_EXTRA, 0),
                        wheel(0.4, 1)}
            << Intents{I::FocusOutward, I::FocusStepUp, I::FocusStepDown, I::FocusRelease,
                       I::RateUp};
        // The later press takes over the focuser. When BTN_SIDE goes up, BTN_EXTRA still holds it,
        // so only the release of BTN_EXTRA gives FocusRelease.
        QTest::newRow("the other side button reverses; the first one's release changes nothing")
            << Sequence{key(0, BTN_SIDE, 1), key(0.1, BTN_EXTRA, 1), key(0.2, BTN_SIDE, 0),
                        key(0.3, BTN_EXTRA, 0)}
            << Intents{I::FocusInward, I::FocusOutward, I::None, I::FocusRelease};
        QTest::newRow("mount buttons go on while a side button is held")
            << Sequence{key(0, BTN_SIDE, 1), key(0.1, BTN_LEFT, 1), key(0.2, BTN_LEFT, 0),
                        key(0.3, BTN_SIDE, 0)}
            << Intents{I::FocusInward, I::MoveWest, I::Stop, I::FocusRelease};
    }

    void maps_gestures()
    {
        QFETCH(Sequence, events);
        QFETCH(Intents, intents);
        // One map serves the whole row, since it must remember releases and held buttons between
        // events.
        GestureMap map;
        Intents got;
        for (const TimedEvent &timed : events)
            got.append(map.map(timed.event, timed.time));
        QCOMPARE(got, intents);
    }

    // A mouse taken back after an unplug: its first press is a single click again.
    void forgotten_releases_make_no_double_click()
    {
        GestureMap map;
        map.map({EV_KEY, BTN_LEFT, 1}, 10);
        map.map({EV_KEY, BTN_LEFT, 0}, 10.1);
        map.forget_releases();
        // Only 0.1 s after the release at 10.1, this press would be MoveNorth had the release not
        // been forgotten.
        QCOMPARE(map.map({EV_KEY, BTN_LEFT, 1}, 10.2), GestureIntent::MoveWest);
    }

    // A mouse that goes sends no release: after it, the wheel steps the rate again.
    void forgotten_releases_hold_no_side_button()
    {
        GestureMap map;
        map.map({EV_KEY, BTN_SIDE, 1}, 10);
        map.forget_releases();
        QCOMPARE(map.map({EV_REL, REL_WHEEL, 1}, 10.2), GestureIntent::RateUp);
        // A release that turns up after the forgetting finds no held side button, so it must not
        // ask for FocusRelease.
        QCOMPARE(map.map({EV_KEY, BTN_SIDE, 0}, 10.3), GestureIntent::None);
    }
};

QTEST_GUILESS_MAIN(GestureMapTest)
#include "tst_gesturemap.moc"
