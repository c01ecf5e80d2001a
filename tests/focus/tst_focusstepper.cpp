/*
 * Feeds a FocusStepper hand-made reports and plain numbers for the time, and checks which INDI
 * message comes out and when. A test hands over a report with take_report, holds a direction with
 * press, then asks next(now) for a step; an empty result means that nothing may go yet. A step
 * stays outstanding until a report arrives with a higher steps_ended, or until the answer limit
 * has run out on an idle focuser. Times are milliseconds and only grow within a test.
 */
#include "focus/focusstepper.h"

#include <QtTest>

namespace {

// A non-ASCII letter and double quotes: the name must survive UTF-8 and stand unescaped inside a
// single-quoted attribute.
const QString DEVICE = QStringLiteral("Fókusz \"1\"");

// Idle and stepping by count. The default maximum gives a step of 100000 / 1000 = 100.
FocuserReport relative_focuser(double maximum = 100000)
{
    FocuserReport report;
    report.motion_defined = true;
    report.relative_defined = true;
    report.maximum = maximum;
    report.relative_state = QStringLiteral("Ok");
    return report;
}

FocuserReport timer_focuser()
{
    FocuserReport report;
    report.motion_defined = true;
    report.timer_defined = true;
    return report;
}

// The focuser's answer to the last step: it set the property again, done.
void answer(FocusStepper &stepper)
{
    // Starts from the stepper's own report so that only the count changes, not the states or the
    // range.
    FocuserReport report = stepper.report();
    ++report.steps_ended;
    stepper.take_report(report);
}

} // namespace

// Lets test columns and QFETCH carry a report; the macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(FocuserReport)

// When a step goes, what it says, and what a release sends.
class FocusStepperTest final : public QObject
{
    Q_OBJECT

private slots:
    void step_carries_direction_and_size_data()
    {
        QTest::addColumn<FocuserReport>("report");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QStringList>("message_parts");
        QTest::newRow("outward by count, a thousandth of the range")
            << relative_focuser() << int(FocusStepper::Outward)
            << QStringList{"FOCUS_MOTION", "REL_FOCUS_POSITION"}
            << QStringList{"<oneSwitch name=\"FOCUS_INWARD\">Off", "FOCUS_OUTWARD\">On",
                           "FOCUS_RELATIVE_POSITION\">100<"};
        // With maximum cleared there is nothing to take a thousandth of, so the step falls back to
        // 50.
        QTest::newRow("inward by count, no range known: the default")
            <<
            [] {
                FocuserReport report = relative_focuser();
                report.maximum.reset();
                return report;
            }()
            << int(FocusStepper::Inward) << QStringList{"FOCUS_MOTION", "REL_FOCUS_POSITION"}
            << QStringList{"FOCUS_INWARD\">On", "FOCUS_RELATIVE_POSITION\">50<"};
        // 10 / 1000 is below one, and a step of zero would move nothing, so it is raised to 1.
        QTest::newRow("a tiny range still steps one")
            << relative_focuser(10) << int(FocusStepper::Outward)
            << QStringList{"FOCUS_MOTION", "REL_FOCUS_POSITION"}
            << QStringList{"FOCUS_RELATIVE_POSITION\">1<"};
        // The direction still goes in FOCUS_MOTION; only the second property differs, with a pulse
        // length in place of a count.
        QTest::newRow("a focuser that moves only by time: a short pulse")
            << timer_focuser() << int(FocusStepper::Outward)
            << QStringList{"FOCUS_MOTION", "FOCUS_TIMER"}
            << QStringList{"FOCUS_OUTWARD\">On", "FOCUS_TIMER_VALUE\">100<"};
    }

    void step_carries_direction_and_size()
    {
        QFETCH(FocuserReport, report);
        QFETCH(int, direction);
        QFETCH(QStringList, properties);
        QFETCH(QStringList, message_parts);
        FocusStepper stepper(DEVICE);
        stepper.take_report(report);
        stepper.press(FocusStepper::Direction(direction));
        const auto step = stepper.next(0);
        // A failed check leaves the test here, so the step is never dereferenced empty.
        QVERIFY(step);
        QCOMPARE(step->properties, properties);
        const QString message = QString::fromUtf8(step->message);
        QVERIFY(message.contains(QStringLiteral("device='Fókusz \"1\"'")));
        for (const QString &part : message_parts)
            QVERIFY2(message.contains(part), qPrintable(message));
    }

    // Never a step queued ahead: the next goes once the focuser answered the last.
    void next_step_waits_for_the_answer()
    {
        FocusStepper stepper(DEVICE);
        stepper.take_report(relative_focuser());
        stepper.press(FocusStepper::Outward);
        // Asking is also committing: a step that next returns counts as sent, and the following
        // calls wait for its answer.
        QVERIFY(stepper.next(0));
        QVERIFY(!stepper.next(10));
        QVERIFY(!stepper.next(500));
        answer(stepper);
        // The answer came well before the limit, and the step goes at once, with no further pause.
        QVERIFY(stepper.next(510));
        QVERIFY(!stepper.next(520));
    }

    // A driver that never answers: one step per limit, and none while it reports a move.
    void silent_driver_steps_on_the_limit_while_idle()
    {
        FocusStepper stepper(DEVICE);
        stepper.take_report(relative_focuser());
        stepper.press(FocusStepper::Inward);
        QVERIFY(stepper.next(0));
        // The limit runs from the step sent at 0, so 200 ms later that much less is left.
        QCOMPARE(stepper.wait_ms(200), FocusStepper::ANSWER_LIMIT_MS - 200);
        FocuserReport busy = relative_focuser();
        // Only the absolute state turns Busy while the relative one stays Ok: either is enough to
        // hold the next step.
        busy.absolute_state = QStringLiteral("Busy");
        stepper.take_report(busy);
        QVERIFY(!stepper.next(FocusStepper::ANSWER_LIMIT_MS + 1));
        // -1 means no time to wait for: only a new report can change the answer.
        QCOMPARE(stepper.wait_ms(FocusStepper::ANSWER_LIMIT_MS + 1), -1);
        // Once it stands the limit counts again: its answer may be on the way.
        stepper.take_report(relative_focuser());
        // take_report carries no time, so the count restarts at the first next call that sees the
        // focuser idle: here at limit + 2, which makes the next step due at 2 * limit + 2.
        QVERIFY(!stepper.next(FocusStepper::ANSWER_LIMIT_MS + 2));
        QCOMPARE(stepper.wait_ms(FocusStepper::ANSWER_LIMIT_MS + 2), FocusStepper::ANSWER_LIMIT_MS);
        QVERIFY(stepper.next(2 * FocusStepper::ANSWER_LIMIT_MS + 2));
    }

    // Moonlite ends a move with ABS_FOCUS_POSITION Ok, then REL_FOCUS_POSITION Ok (its
    // REL_FOCUS_POSITION never turns Busy): past the limit, the first is no leave for a step,
    // the second lets exactly one go.
    void move_ended_in_two_messages_lets_one_step_go()
    {
        FocusStepper stepper(DEVICE);
        FocuserReport report = relative_focuser();
        stepper.take_report(report);
        stepper.press(FocusStepper::Outward);
        QVERIFY(stepper.next(0));
        report.absolute_state = QStringLiteral("Busy");
        stepper.take_report(report);
        QVERIFY(!stepper.next(300));
        report.absolute_state = QStringLiteral("Ok");
        stepper.take_report(report);
        // More than the limit has passed since the step at 0, yet the move seen in between
        // restarted the count.
        QVERIFY(!stepper.next(FocusStepper::ANSWER_LIMIT_MS + 500));
        ++report.steps_ended;
        stepper.take_report(report);
        // One millisecond after the refusal: the raised steps_ended lets the step go, not the
        // time.
        QVERIFY(stepper.next(FocusStepper::ANSWER_LIMIT_MS + 501));
        QVERIFY(!stepper.next(FocusStepper::ANSWER_LIMIT_MS + 502));
    }

    void nothing_to_step_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<FocuserReport>("report");
        QTest::addColumn<bool>("held");
        QTest::newRow("no side button held") << DEVICE << relative_focuser() << false;
        QTest::newRow("no focuser named") << QString() << relative_focuser() << true;
        QTest::newRow("a device that cannot be stepped") << DEVICE << FocuserReport{} << true;
    }

    // Each row lacks just one of the three things a step needs: a held button, a device name, a
    // report that allows stepping.
    void nothing_to_step()
    {
        QFETCH(QString, device);
        QFETCH(FocuserReport, report);
        QFETCH(bool, held);
        FocusStepper stepper(device);
        stepper.take_report(report);
        if (held)
            stepper.press(FocusStepper::Outward);
        QVERIFY(!stepper.next(0));
        QCOMPARE(stepper.wait_ms(0), -1);
    }

    void release_aborts_only_what_may_move_data()
    {
        QTest::addColumn<bool>("abort_defined");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("abort");
        QTest::newRow("abort defined, step unanswered") << true << false << "Ok" << true;
        QTest::newRow("abort defined, answered but busy") << true << true << "Busy" << true;
        // The step has ended and the state is Ok, so nothing can be moving and no abort is due.
        QTest::newRow("abort defined, answered and idle") << true << true << "Ok" << false;
        QTest::newRow("no abort, step unanswered") << false << false << "Busy" << false;
    }

    void release_aborts_only_what_may_move()
    {
        QFETCH(bool, abort_defined);
        QFETCH(bool, answered);
        QFETCH(QString, state);
        QFETCH(bool, abort);
        FocusStepper stepper(DEVICE);
        FocuserReport report = relative_focuser();
        report.abort_defined = abort_defined;
        stepper.take_report(report);
        stepper.press(FocusStepper::Outward);
        QVERIFY(stepper.next(0));
        if (answered)
            answer(stepper);
        // Read back from the stepper because answer() raised steps_ended there; the local copy
        // still has the old count.
        report = stepper.report();
        report.relative_state = state;
        stepper.take_report(report);
        const auto sent = stepper.release();
        QCOMPARE(bool(sent), abort);
        if (sent) {
            QCOMPARE(sent->properties, QStringList{"FOCUS_ABORT_MOTION"});
            QVERIFY(sent->message.contains("<oneSwitch name=\"ABORT\">On</oneSwitch>"));
        }
        // The button is up, so no amount of time brings another step, whether or not an abort went
        // out.
        QVERIFY(!stepper.next(5000));
    }

    // The wheel doubles or halves the step within its bounds; a range reported later keeps it.
    void wheel_changes_the_step()
    {
        FocusStepper stepper(DEVICE);
        stepper.take_report(relative_focuser());
        QCOMPARE(stepper.step_size(), 100);
        stepper.change_step(1);
        QCOMPARE(stepper.step_size(), 200);
        // Three halvings: 200 / 8 = 25.
        stepper.change_step(-3);
        QCOMPARE(stepper.step_size(), 25);
        stepper.change_step(-100);
        QCOMPARE(stepper.step_size(), FocusStepper::MIN_STEPS);
        stepper.change_step(100);
        QCOMPARE(stepper.step_size(), FocusStepper::MAX_STEPS);
        // This range alone would give 5000 / 1000 = 5, but the size chosen by wheel stands.
        stepper.take_report(relative_focuser(5000));
        QCOMPARE(stepper.step_size(), FocusStepper::MAX_STEPS);
        stepper.set_device(DEVICE);
        stepper.take_report(timer_focuser());
        QVERIFY(stepper.by_time());
        // Ten doublings are a factor of 1024; a pulse stops at its own bound in milliseconds, not
        // at MAX_STEPS.
        stepper.change_step(10);
        QCOMPARE(stepper.step_size(), FocusStepper::MAX_PULSE_MS);
    }
};

QTEST_GUILESS_MAIN(FocusStepperTest)
#include "tst_focusstepper.moc"
