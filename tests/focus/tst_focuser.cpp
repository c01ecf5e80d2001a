#include "indiserverfixture.h"

#include "app/focuserstatustext.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "focus/focusercontrol.h"
#include "focus/focuserdriver.h"
#include "focus/focusstepper.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Neither is the simulators' own name: each driver answers only under the name it was given.
const QString MOUNT = QStringLiteral("Távcső F");
const QString FOCUSER = QStringLiteral("Fókusz F <1>");
const QString HOST = QStringLiteral("127.0.0.1");

QList<IndiServerFixture::NamedDriver> drivers()
{
    return {
        {QStringLiteral("indi_simulator_telescope"), MOUNT, QStringLiteral("TELESCOPE_SLEW_RATE")},
        {QStringLiteral("indi_simulator_focus"), FOCUSER, QStringLiteral("REL_FOCUS_POSITION")}};
}

} // namespace

// The focuser on the side buttons, driven as the mouse's worker drives it (press, hold,
// release), against the real focuser simulator beside the telescope simulator on one server.
class FocuserTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init()
    {
        m_control = std::make_unique<Controller>(MOUNT);
        m_control->watch({HOST, m_server.port(), MOUNT});
        m_control->watch_focuser({HOST, m_server.port(), FOCUSER});
        QTRY_VERIFY_WITH_TIMEOUT(report().focuser.steppable() && report().focuser.position, 10000);
    }

    void cleanup() { m_control.reset(); }

    // Held out the position rises step by step, and stands once released; held in it falls.
    // The mount never moves.
    void hold_steps_and_release_settles()
    {
        const double start = position();
        hold(FocusStepper::Outward, 1000);
        const double released = settled_position();
        QVERIFY2(released > start + 100, qPrintable(QString::number(released - start)));
        QTest::qWait(700);
        QCOMPARE(position(), released);
        hold(FocusStepper::Inward, 1000);
        QVERIFY(settled_position() < released - 100);
        for (const QString &axis :
             {QStringLiteral("TELESCOPE_MOTION_NS"), QStringLiteral("TELESCOPE_MOTION_WE")})
            for (const QString &value : m_server.property(axis))
                QCOMPARE(value, QStringLiteral("Off"));
    }

    // The wheel's change of the step is what the next steps move.
    void changed_step_is_what_moves()
    {
        m_control->focuser().change_step(-6); // 100 -> 1
        const double start = position();
        QSignalSpy commands(m_control->focuser().driver(), &FocuserDriver::command_delivered);
        hold(FocusStepper::Outward, 300);
        const double moved = settled_position() - start;
        // However fast the steps went, each moved one.
        QVERIFY2(moved >= 1 && moved <= commands.size(),
                 qPrintable(QStringLiteral("%1 in %2 commands").arg(moved).arg(commands.size())));
    }

    // What the line says of a focuser that is not there, or whose driver is off.
    void line_tells_why_nothing_steps()
    {
        m_control->watch_focuser({HOST, m_server.port(), QStringLiteral("Nincs ilyen")});
        QTRY_VERIFY_WITH_TIMEOUT(line().contains(QStringLiteral("nincs a szerveren")), 10000);
        m_control->watch_focuser({HOST, m_server.port(), FOCUSER});
        QTRY_VERIFY_WITH_TIMEOUT(line().contains(QStringLiteral("Pozíció")), 10000);
        m_server.set_property_of(FOCUSER, QStringLiteral("CONNECTION.DISCONNECT=On"));
        QTRY_VERIFY_WITH_TIMEOUT(line().contains(QStringLiteral("nincs csatlakoztatva")), 10000);
        m_server.set_property_of(FOCUSER, QStringLiteral("CONNECTION.CONNECT=On"));
        QTRY_VERIFY_WITH_TIMEOUT(report().focuser.steppable(), 10000);
    }

    // At its limit the focuser refuses the step: no further step that way while the button stays
    // held, and the line says so in red, steadily; pressed again it tries once more, and the
    // other way it steps.
    void refused_step_is_not_repeated()
    {
        const double start = position();
        const auto restore = qScopeGuard([this] {
            m_server.set_property_of(FOCUSER, QStringLiteral("FOCUS_MAX.FOCUS_MAX_VALUE=100000"));
        });
        m_server.set_property_of(FOCUSER,
                                 QStringLiteral("FOCUS_MAX.FOCUS_MAX_VALUE=%1").arg(start + 250));
        QTRY_COMPARE_WITH_TIMEOUT(report().focuser.maximum.value_or(0), start + 250, 10000);
        int steps = 0;
        connect(m_control->focuser().driver(), &FocuserDriver::command_delivered, this,
                [&steps] { ++steps; });
        QList<int> told;
        connect(m_control.get(), &Controller::focuser_step_refused, this,
                [&told](int direction) { told << direction; });

        m_control->focuser().press(FocusStepper::Outward);
        QTRY_COMPARE_WITH_TIMEOUT(told, QList<int>{FocusStepper::Outward}, 10000);
        const int at_refusal = steps;
        QVERIFY(report().focuser.steps_refused >= 1);
        FocuserStatusText::Context context;
        context.device = FOCUSER;
        context.refused = told.last();
        QVERIFY(FocuserStatusText::alarming(report(), context));
        QVERIFY2(FocuserStatusText::line(report(), context).contains(QStringLiteral("KIFELÉ")),
                 qPrintable(FocuserStatusText::line(report(), context)));
        QTest::qWait(2000);
        QCOMPARE(steps, at_refusal);
        QCOMPARE(told, QList<int>{FocusStepper::Outward});

        // Another client steps it in: the focuser can move again, and the held button steps on
        // up to the limit, where it stops again.
        m_server.set_property_of(FOCUSER, QStringLiteral("FOCUS_MOTION.FOCUS_INWARD=On"));
        m_server.set_property_of(FOCUSER,
                                 QStringLiteral("REL_FOCUS_POSITION.FOCUS_RELATIVE_POSITION=100"));
        const QList<int> again{FocusStepper::Outward, 0, FocusStepper::Outward};
        QTRY_COMPARE_WITH_TIMEOUT(told, again, 10000);
        QVERIFY(steps > at_refusal);
        QTest::qWait(1000);
        const int at_second_refusal = steps;
        QTest::qWait(1000);
        QCOMPARE(steps, at_second_refusal);
        m_control->focuser().release();
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 4, 10000);
        QCOMPARE(told.last(), 0);

        // Pressed again: one more try, refused again.
        m_control->focuser().press(FocusStepper::Outward);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 5, 10000);
        QTest::qWait(1000);
        QCOMPARE(steps, at_second_refusal + 1);
        m_control->focuser().release();
        const double at_limit = settled_position();
        hold(FocusStepper::Inward, 300);
        QVERIFY(settled_position() < at_limit);
    }

private:
    const DeviceReport &report() const { return m_control->focuser_monitor().report(); }

    QString line() const
    {
        FocuserStatusText::Context context;
        context.device = m_control->focuser_monitor().device();
        return FocuserStatusText::line(report(), context);
    }

    double position() const
    {
        return m_server.property_of(FOCUSER, QStringLiteral("ABS_FOCUS_POSITION"))
            .value(QStringLiteral("FOCUS_ABSOLUTE_POSITION"))
            .toDouble();
    }

    // Where the focuser stands once the step under way has ended.
    double settled_position()
    {
        QTest::qWait(500);
        return position();
    }

    void hold(FocusStepper::Direction direction, int ms)
    {
        m_control->focuser().press(direction);
        QTest::qWait(ms);
        m_control->focuser().release();
    }

    IndiServerFixture m_server{drivers()};
    std::unique_ptr<Controller> m_control;
};

QTEST_GUILESS_MAIN(FocuserTest)
#include "tst_focuser.moc"
