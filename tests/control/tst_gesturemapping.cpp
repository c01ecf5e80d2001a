/*
 * Drives a MouseCaptureThread by hand and checks both of its outputs: the messages that reach a
 * local MessageSink through a real UlvasMountProxy, and the signals it emits. The worker is never
 * started; handle_event() is called from the test itself, with a clock that returns the time
 * written in the row. Most tests share _check_mapping(), which reads its expected values from the
 * current data row. Each run ends by sending a marker through the same proxy, so that a message
 * too many shows up ahead of it.
 */
#include "control/mousecapturethread.h"
#include "expectedmessages.h"
#include "messagesink.h"
#include "mount/ulvasmountproxy.h"

#include <QSignalSpy>
#include <QtTest>
#include <linux/input-event-codes.h>

namespace {

// The time is what the worker's clock returns while it handles the event; the event itself carries
// none.
struct TimedEvent
{
    double time;
    InputEvent event;
};
using Sequence = QList<TimedEvent>;

// A value of 1 is a press, 0 a release and 2 an autorepeat.
TimedEvent key(double time, quint16 code, qint32 value)
{
    return {time, {EV_KEY, code, value}};
}
TimedEvent wheel(double time, qint32 value)
{
    return {time, {EV_REL, REL_WHEEL, value}};
}

// Takes the first argument of each recorded emission, in the order emitted, so repeats and order
// are compared too.
QStringList strings(const QSignalSpy &spy)
{
    QStringList values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toString());
    return values;
}

QList<bool> bools(const QSignalSpy &spy)
{
    QList<bool> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toBool());
    return values;
}

} // namespace

// Needed to carry these types in data columns. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Sequence)
Q_DECLARE_METATYPE(AxisReversal)

// Each row: events with the times the clock reports for them -> the exact messages an INDI
// server receives and the exact signals.
class GestureMappingTest final : public QObject
{
    Q_OBJECT

private slots:
    void maps_events_data();
    void maps_events();
    // What the mount reported since our last command counts over our own picture, once.
    void follows_the_mounts_reports_data();
    void follows_the_mounts_reports();
    // The reversal is read at each press: a change waits for the next one, a release stops.
    void reversal_takes_effect_at_the_next_press_data();
    void reversal_takes_effect_at_the_next_press();
    // While the mount is not there, nothing of the mount's is sent or kept for later; a motion
    // of ours is stopped all the same.
    void mount_away_refuses_and_keeps_nothing_data();
    void mount_away_refuses_and_keeps_nothing();
    // Rates handed over while the worker runs count from its next event.
    void adopted_rates_count_from_the_next_event();

private:
    // Drives a fresh worker on proxy through events, reversed as before, then as after from
    // event number change_at on; checks the row's messages and signals.
    void _check_mapping(MessageSink &sink, UlvasMountProxy &proxy, const Sequence &events,
                        AxisReversal before = {}, AxisReversal after = {}, int change_at = -1);
};

void GestureMappingTest::maps_events_data()
{
    QTest::addColumn<Sequence>("events");
    QTest::addColumn<int>("rate_index"); // -1: no rates known yet
    // Without the closing marker, which _check_mapping() adds to what it expects.
    QTest::addColumn<expected::Messages>("messages");
    QTest::addColumn<QStringList>("directions");
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QList<bool>>("tracking");

    using namespace expected;
    // Spelled out here and not taken from state_text(), because _check_mapping() also tests
    // state_text() against these texts.
    const QString WEST = "NYUGAT / BALRA", EAST = "KELET / JOBBRA", NORTH = "ÉSZAK / FEL",
                  SOUTH = "DÉL / LE", STOP = "ÁLL (Stop)";

    // The monotonic clock may well read 0 at the first press: still not a double click.
    QTest::newRow("first left press at time zero moves west")
        << Sequence{key(0.0, BTN_LEFT, 1)} << 1 << west() << QStringList{WEST} << QStringList{}
        << QList<bool>{};
    QTest::newRow("first right press at time zero moves east")
        << Sequence{key(0.0, BTN_RIGHT, 1)} << 1 << east() << QStringList{EAST} << QStringList{}
        << QList<bool>{};
    // The second press comes 0.2 s after the release at 1.1, so it is a double click. Its own
    // release stops the motion like any other.
    QTest::newRow("left press, release, press within 0.35 s moves north")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.1, BTN_LEFT, 0), key(1.3, BTN_LEFT, 1),
                    key(2.0, BTN_LEFT, 0)}
        << 1 << west() + stop() + north() + stop() << QStringList{WEST, STOP, NORTH, STOP}
        << QStringList{} << QList<bool>{};
    QTest::newRow("right double click moves south")
        << Sequence{key(1.0, BTN_RIGHT, 1), key(1.1, BTN_RIGHT, 0), key(1.2, BTN_RIGHT, 1)} << 1
        << east() + stop() + south() << QStringList{EAST, STOP, SOUTH} << QStringList{}
        << QList<bool>{};
    // The release stands at 0.0 so that the gap is exactly 0.35, with no rounding from the
    // subtraction. The limit is excluded, hence west again.
    QTest::newRow("a gap of exactly 0.35 s is a single click")
        << Sequence{key(-1.0, BTN_LEFT, 1), key(0.0, BTN_LEFT, 0), key(0.35, BTN_LEFT, 1)} << 1
        << west() + stop() + west() << QStringList{WEST, STOP, WEST} << QStringList{}
        << QList<bool>{};
    // The left button is pressed again 0.3 s after its own release at 1.1, which is a double click
    // although the right button was used in between. From its first press it is 0.4 s, so the gap
    // is counted from the release.
    QTest::newRow("left and right keep separate release times")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.1, BTN_LEFT, 0), key(1.2, BTN_RIGHT, 1),
                    key(1.3, BTN_RIGHT, 0), key(1.4, BTN_LEFT, 1)}
        << 1 << west() + stop() + east() + stop() + north()
        << QStringList{WEST, STOP, EAST, STOP, NORTH} << QStringList{} << QList<bool>{};
    // A driver would take east on an axis still moving west as a stop.
    QTest::newRow("right press while left is held: west-east Off first, then east")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_RIGHT, 1), key(1.6, BTN_RIGHT, 0)} << 1
        << west() + expected::Messages{stop().at(1)} + east() + stop()
        << QStringList{WEST, EAST, STOP} << QStringList{} << QList<bool>{};
    // Value 2 is ignored for the held left button and also for buttons that were never pressed.
    QTest::newRow("autorepeat of any button is ignored")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 2), key(1.6, BTN_RIGHT, 2),
                    key(1.7, BTN_MIDDLE, 2)}
        << 1 << west() << QStringList{WEST} << QStringList{} << QList<bool>{};
    // Tracking starts as off in the worker's picture, so the first press turns it on and the
    // second off.
    QTest::newRow("middle press toggles tracking, its release does nothing")
        << Sequence{key(1.0, BTN_MIDDLE, 1), key(1.1, BTN_MIDDLE, 0), key(1.2, BTN_MIDDLE, 1),
                    key(1.3, BTN_MIDDLE, 0)}
        << 1 << tracking(true) + tracking(false) << QStringList{} << QStringList{}
        << QList<bool>{true, false};
    // Starting from index 1, a value of 3 still gives index 2: the size of the turn is not used.
    QTest::newRow("wheel +3 moves one step up")
        << Sequence{wheel(1.0, 3)} << 1 << rate(2) << QStringList{} << QStringList{"Find"}
        << QList<bool>{};
    QTest::newRow("wheel down moves one step down")
        << Sequence{wheel(1.0, -2)} << 1 << rate(0) << QStringList{} << QStringList{"Guide"}
        << QList<bool>{};
    // The first turn goes from index 2 to 3, the last one. The second cannot go further, but the
    // rate is sent and signalled again.
    QTest::newRow("wheel at the top re-sends the top rate and still emits")
        << Sequence{wheel(1.0, 1), wheel(1.1, 1)} << 2 << rate(3) + rate(3) << QStringList{}
        << QStringList{"Max", "Max"} << QList<bool>{};
    QTest::newRow("wheel at the bottom re-sends the bottom rate")
        << Sequence{wheel(1.0, -1)} << 0 << rate(0) << QStringList{} << QStringList{"Guide"}
        << QList<bool>{};
    // With -1, maps_events() leaves the proxy's rate lists unset, so there is nothing to step
    // through.
    QTest::newRow("wheel with no rates known sends nothing and emits nothing")
        << Sequence{wheel(1.0, 1), wheel(1.1, -1)} << -1 << Messages{} << QStringList{}
        << QStringList{} << QList<bool>{};
    // The side buttons do have a meaning in GestureMap, for the focuser, but here they must cause
    // no mount message and none of the watched mount signals.
    QTest::newRow("motion, other buttons, horizontal and high-resolution wheel are ignored")
        << Sequence{{1.0, {EV_REL, REL_X, 5}},       {1.0, {EV_REL, REL_Y, -5}},
                    {1.0, {EV_REL, REL_HWHEEL, 1}},  {1.0, {EV_REL, REL_WHEEL_HI_RES, 120}},
                    {1.0, {EV_SYN, SYN_REPORT, 0}},  key(1.1, BTN_SIDE, 1),
                    key(1.2, BTN_EXTRA, 1),          {1.3, {EV_KEY, KEY_A, 1}},
                    {1.4, {EV_MSC, MSC_SCAN, 90001}}}
        << 1 << Messages{} << QStringList{} << QStringList{} << QList<bool>{};
}

void GestureMappingTest::maps_events()
{
    QFETCH(Sequence, events);
    QFETCH(int, rate_index);

    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    // The rates go into the proxy before the worker is built in _check_mapping(), so it has them
    // from its first event.
    if (rate_index >= 0) {
        proxy.slew_rate_names = expected::RATE_NAMES;
        proxy.slew_rates = expected::RATE_LABELS;
        proxy.current_rate_idx = rate_index;
    }
    _check_mapping(sink, proxy, events);
}

void GestureMappingTest::follows_the_mounts_reports_data()
{
    // Rate 0 is a real report, so "none" needs a value of its own, -1.
    QTest::addColumn<int>("reported_rate");     // -1: none
    QTest::addColumn<int>("reported_tracking"); // -1: none, 0 off, 1 on
    QTest::addColumn<Sequence>("events");
    QTest::addColumn<expected::Messages>("messages");
    QTest::addColumn<QStringList>("directions");
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QList<bool>>("tracking");

    using namespace expected;
    // Our own rate is 2 and our own tracking off in every row.
    QTest::newRow("the wheel steps on from the reported rate")
        << 0 << -1 << Sequence{wheel(1.0, 1)} << rate(1) << QStringList{}
        << QStringList{"Centering"} << QList<bool>{};
    // The first turn steps from the reported 0 to 1, the second from our own 1 to 2. If the report
    // still counted, the second turn would send 1 again.
    QTest::newRow("a report counts once, then our own step does")
        << 0 << -1 << Sequence{wheel(1.0, 1), wheel(1.1, 1)} << rate(1) + rate(2) << QStringList{}
        << QStringList{"Centering", "Find"} << QList<bool>{};
    // The valid indexes are 0 to 3. The reported 4 is dropped, and the step down starts from our
    // own 2 and gives 1.
    QTest::newRow("a rate beyond our list is ignored")
        << 4 << -1 << Sequence{wheel(1.0, -1)} << rate(1) << QStringList{}
        << QStringList{"Centering"} << QList<bool>{};
    // Our own picture says off, so without the report this click would turn tracking on.
    QTest::newRow("the click turns reported tracking off")
        << -1 << 1 << Sequence{key(1.0, BTN_MIDDLE, 1)} << tracking(false) << QStringList{}
        << QStringList{} << QList<bool>{false};
    QTest::newRow("a tracking report counts once, then our own toggle does")
        << -1 << 1 << Sequence{key(1.0, BTN_MIDDLE, 1), key(1.2, BTN_MIDDLE, 1)}
        << tracking(false) + tracking(true) << QStringList{} << QStringList{}
        << QList<bool>{false, true};
    // The press and release neither use up nor drop the report: the later wheel turn still goes
    // from 0 to 1, and not from our own 2 to 3.
    QTest::newRow("reports wait for the wheel: buttons leave them")
        << 0 << -1 << Sequence{key(1.0, BTN_LEFT, 1), key(1.1, BTN_LEFT, 0), wheel(1.5, 1)}
        << west() + stop() + rate(1) << QStringList{"NYUGAT / BALRA", "ÁLL (Stop)"}
        << QStringList{"Centering"} << QList<bool>{};
}

void GestureMappingTest::follows_the_mounts_reports()
{
    QFETCH(int, reported_rate);
    QFETCH(int, reported_tracking);
    QFETCH(Sequence, events);

    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    proxy.slew_rate_names = expected::RATE_NAMES;
    proxy.slew_rates = expected::RATE_LABELS;
    proxy.current_rate_idx = 2;
    // Reported before the worker exists, so a report must still count when the worker handles its
    // first event.
    if (reported_rate >= 0)
        proxy.reported.report_rate(reported_rate);
    if (reported_tracking >= 0)
        proxy.reported.report_tracking(reported_tracking == 1);
    _check_mapping(sink, proxy, events);
}

void GestureMappingTest::reversal_takes_effect_at_the_next_press_data()
{
    QTest::addColumn<AxisReversal>("before");
    QTest::addColumn<AxisReversal>("after");
    QTest::addColumn<int>("change_at"); // the event the change comes before, -1: none
    QTest::addColumn<Sequence>("events");
    QTest::addColumn<expected::Messages>("messages");
    QTest::addColumn<QStringList>("directions");
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QList<bool>>("tracking");

    using namespace expected;
    // The first member reverses north-south, the second east-west.
    const AxisReversal ns{true, false}, we{false, true};
    const QString STOP = "ÁLL (Stop)";
    // In the expected texts the compass word changes with the reversal while the hand word keeps
    // to the button: left stays BALRA, now with KELET.
    QTest::newRow("E-W reversed: the left button moves east, the right west")
        << we << we << -1
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 0), key(2.0, BTN_RIGHT, 1),
                    key(2.5, BTN_RIGHT, 0)}
        << east() + stop() + west() + stop()
        << QStringList{"KELET / BALRA (K-NY FORDÍTVA)", STOP, "NYUGAT / JOBBRA (K-NY FORDÍTVA)",
                       STOP}
        << QStringList{} << QList<bool>{};
    // The second press is 0.1 s after the release, so it is a double click, and only that one lies
    // on the reversed axis. The single click before it is untouched.
    QTest::newRow("N-S reversed: a left double click moves south, its single click still west")
        << ns << ns << -1
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.1, BTN_LEFT, 0), key(1.2, BTN_LEFT, 1),
                    key(2.0, BTN_LEFT, 0)}
        << west() + stop() + south() + stop()
        << QStringList{"NYUGAT / BALRA", STOP, "DÉL / FEL (É-D FORDÍTVA)", STOP} << QStringList{}
        << QList<bool>{};
    QTest::newRow("N-S reversed: a right double click moves north")
        << ns << ns << -1
        << Sequence{key(1.0, BTN_RIGHT, 1), key(1.1, BTN_RIGHT, 0), key(1.2, BTN_RIGHT, 1)}
        << east() + stop() + north()
        << QStringList{"KELET / JOBBRA", STOP, "ÉSZAK / LE (É-D FORDÍTVA)"} << QStringList{}
        << QList<bool>{};
    // The change comes before event 1, the release. That release sends the ordinary stop, and the
    // press at 2.0, 0.5 s later and thus a single click, is the first to go east.
    QTest::newRow("reversed while held: the axis keeps its way, the release stops as ever")
        << AxisReversal{} << we << 1
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 0), key(2.0, BTN_LEFT, 1),
                    key(2.5, BTN_LEFT, 0)}
        << west() + stop() + east() + stop()
        << QStringList{"NYUGAT / BALRA", STOP, "KELET / BALRA (K-NY FORDÍTVA)", STOP}
        << QStringList{} << QList<bool>{};
    // The opposite change: the press went east under the reversal, and the next press, 0.5 s after
    // the release, goes west again.
    QTest::newRow("reversal taken back while held: the release stops, the next press is plain")
        << we << AxisReversal{} << 1
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 0), key(2.0, BTN_LEFT, 1)}
        << east() + stop() + west()
        << QStringList{"KELET / BALRA (K-NY FORDÍTVA)", STOP, "NYUGAT / BALRA"} << QStringList{}
        << QList<bool>{};
}

void GestureMappingTest::reversal_takes_effect_at_the_next_press()
{
    QFETCH(AxisReversal, before);
    QFETCH(AxisReversal, after);
    QFETCH(int, change_at);
    QFETCH(Sequence, events);
    // No rates are set in the proxy, as no row here turns the wheel.
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    _check_mapping(sink, proxy, events, before, after, change_at);
}

// QFETCH looks the columns up by name in the row now running, so the data function of every test
// that calls this must define messages, directions, rates and tracking.
void GestureMappingTest::_check_mapping(MessageSink &sink, UlvasMountProxy &proxy,
                                        const Sequence &events, AxisReversal before,
                                        AxisReversal after, int change_at)
{
    QFETCH(expected::Messages, messages);
    QFETCH(QStringList, directions);
    QFETCH(QStringList, rates);
    QFETCH(QList<bool>, tracking);

    // The worker is not started, so this path is only a placeholder and handle_event() runs in the
    // test's own thread.
    MouseCaptureThread worker(proxy, QStringLiteral("/dev/input/event-unused"));
    double now = 0;
    // The clock reads now through a reference, so setting now before each handle_event() gives
    // that event its time.
    worker.clock = [&now] { return now; };
    QSignalSpy direction_spy(&worker, &MouseCaptureThread::direction_changed);
    QSignalSpy state_spy(&worker, &MouseCaptureThread::state_changed);
    QSignalSpy rate_spy(&worker, &MouseCaptureThread::slew_rate_changed);
    QSignalSpy tracking_spy(&worker, &MouseCaptureThread::tracking_changed);
    QSignalSpy error_spy(&worker, &MouseCaptureThread::error_signal);

    worker.set_reversal(before);
    for (int i = 0; i < events.size(); ++i) {
        // Comes before the event is handled, so event change_at is the first to see the new
        // reversal. The default -1 matches no event.
        if (i == change_at)
            worker.set_reversal(after);
        now = events.at(i).time;
        worker.handle_event(events.at(i).event);
    }
    // Sent last through the same proxy, it closes the list of messages.
    proxy.send_indi_command(QString::fromUtf8(expected::marker().first()));

    // Waits for one message more than expected, the marker. A surplus message would take its place
    // and fail the comparison, so rows that expect no messages are really tested too.
    QCOMPARE(sink.wait_for_messages(messages.size() + 1), messages + expected::marker());
    QCOMPARE(strings(direction_spy), directions);
    // The state told as a value is the one the text shows, one for one.
    QStringList state_texts;
    // Rebuilds each text from the emitted state and the flag that goes with it, so
    // direction_changed and state_changed cannot drift apart in number, order or content.
    for (const QList<QVariant> &arguments : state_spy)
        state_texts.append(MouseCaptureThread::state_text(arguments.at(0).value<CaptureState>(),
                                                          arguments.at(1).toBool()));
    QCOMPARE(state_texts, directions);
    QCOMPARE(strings(rate_spy), rates);
    QCOMPARE(bools(tracking_spy), tracking);
    // Ordinary events, including the ignored ones, must not raise an error.
    QCOMPARE(error_spy.count(), 0);
}

void GestureMappingTest::mount_away_refuses_and_keeps_nothing_data()
{
    QTest::addColumn<Sequence>("events");
    // The mount is there for the events from ready_from up to (not with) ready_until.
    QTest::addColumn<int>("ready_from");
    // The end is excluded: 0 and 1 mean that the mount is there for event 0 alone.
    QTest::addColumn<int>("ready_until");
    QTest::addColumn<expected::Messages>("messages");
    QTest::addColumn<int>("refusals");

    using namespace expected;
    // Larger than any event number in the rows. As ready_from it means the mount never comes, as
    // ready_until that it never goes.
    constexpr int NEVER = 100;
    // Only the press counts as a refusal; the release of a press that was refused adds none.
    QTest::newRow("a press and its release while away: nothing")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 0)} << NEVER << NEVER << Messages{}
        << 1;
    QTest::newRow("each press is refused on its own")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 0), key(3.0, BTN_RIGHT, 1),
                    key(3.5, BTN_RIGHT, 0)}
        << NEVER << NEVER << Messages{} << 2;
    // The three refusals are the middle press and the two wheel turns; the middle release asks for
    // nothing.
    QTest::newRow("wheel click and turns while away: nothing")
        << Sequence{key(1.0, BTN_MIDDLE, 1), key(1.1, BTN_MIDDLE, 0), wheel(2.0, 1), wheel(3.0, -1)}
        << NEVER << NEVER << Messages{} << 3;
    // Its release, with the mount there, stops as every release does: never a move.
    QTest::newRow("a press held while the mount comes is not sent late")
        << Sequence{key(1.0, BTN_LEFT, 1), key(5.0, BTN_LEFT, 0)} << 1 << NEVER << stop() << 1;
    // The mount is there from event 2 on. The first press is refused and dropped, the second moves
    // west; 1.5 s after the release, it is a single click.
    QTest::newRow("once the mount is there the next press moves")
        << Sequence{key(1.0, BTN_LEFT, 1), key(1.5, BTN_LEFT, 0), key(3.0, BTN_LEFT, 1),
                    key(4.0, BTN_LEFT, 0)}
        << 2 << NEVER << west() + stop() << 1;
    // The mount is there only for the press. The release comes while it is away and must still
    // send the stop, or the axis would go on moving; it is not counted as a refusal.
    QTest::newRow("a motion of ours when the mount goes is stopped")
        << Sequence{key(1.0, BTN_LEFT, 1), key(2.0, BTN_LEFT, 0)} << 0 << 1 << west() + stop() << 0;
}

void GestureMappingTest::mount_away_refuses_and_keeps_nothing()
{
    QFETCH(Sequence, events);
    QFETCH(int, ready_from);
    QFETCH(int, ready_until);
    QFETCH(expected::Messages, messages);
    QFETCH(int, refusals);

    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    proxy.slew_rate_names = expected::RATE_NAMES;
    proxy.slew_rates = expected::RATE_LABELS;
    proxy.current_rate_idx = 1;
    MouseCaptureThread worker(proxy, QStringLiteral("/dev/input/event-unused"));
    double now = 0;
    worker.clock = [&now] { return now; };
    QSignalSpy refused(&worker, &MouseCaptureThread::mount_command_refused);
    for (int i = 0; i < events.size(); ++i) {
        // Set before each event, so the worker sees the row's readiness for event i while handling
        // it.
        worker.set_mount_ready(i >= ready_from && i < ready_until);
        now = events.at(i).time;
        worker.handle_event(events.at(i).event);
    }
    // The mount comes (back): what was refused stays refused.
    worker.set_mount_ready(true);
    // Sent after the mount is back, so a command that had been kept for later would have come
    // before it and would show in the comparison.
    proxy.send_indi_command(QString::fromUtf8(expected::marker().first()));

    QCOMPARE(expected::changes(sink.wait_for_messages(messages.size() + 1)),
             expected::changes(messages + expected::marker()));
    // Counts the refusals signalled over the whole row, so a refusal told twice for one press
    // fails as well.
    QCOMPARE(refused.count(), refusals);
}

void GestureMappingTest::adopted_rates_count_from_the_next_event()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    // Started before the mount defined any rates.
    MouseCaptureThread worker(proxy, QStringLiteral("/dev/input/event-unused"));
    // The proxy has no rates at this point; index 1 and tracking on come from this call alone,
    // before any event is handled.
    worker.adopt_rates({expected::RATE_NAMES, expected::RATE_LABELS, 1, true});
    // The spies are attached after the rates were handed over, so they record only what the two
    // events cause.
    QSignalSpy rates(&worker, &MouseCaptureThread::slew_rate_changed);
    QSignalSpy tracking(&worker, &MouseCaptureThread::tracking_changed);
    // One step up from the adopted index 1 gives 2, whose label is Find.
    worker.handle_event({EV_REL, REL_WHEEL, 1});
    // Tracking adopted as on: the click turns it off.
    worker.handle_event({EV_KEY, BTN_MIDDLE, 1});
    proxy.send_indi_command(QString::fromUtf8(expected::marker().first()));

    // Three messages: the rate, the tracking switch and the marker. Tracking goes to off only
    // because it was adopted as on; a worker that started from off would have sent on.
    QCOMPARE(sink.wait_for_messages(3),
             expected::rate(2) + expected::tracking(false) + expected::marker());
    QCOMPARE(strings(rates), QStringList{QStringLiteral("Find")});
    QCOMPARE(bools(tracking), QList<bool>{false});
}

// Runs without a GUI application, so the tests need no display. The moc output is included below
// because the class with Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(GestureMappingTest)
#include "tst_gesturemapping.moc"
