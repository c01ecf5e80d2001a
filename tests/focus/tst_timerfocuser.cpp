#include "indiserverfixture.h"
#include "rawindiclient.h"

#include "control/controller.h"
#include "control/devicemonitor.h"
#include "focus/focusercontrol.h"
#include "focus/focuserdriver.h"
#include "focus/focusstepper.h"

#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QString TIMER_FOCUSER = QStringLiteral("Timer Focuser");
const QString MOUNT = QStringLiteral("Távcső T");
const QString HOST = QStringLiteral("127.0.0.1");
const QString TIMER = QStringLiteral("FOCUS_TIMER");
const QString SIMULATION = QStringLiteral("TIMER_FOCUSER_STATE");
constexpr double START = 10000;
constexpr double STEPS_PER_SECOND = 100;

// Every message of the focuser while it runs, read on a thread of its own so that the event
// loop of the test (and the focuser's watch) goes on.
class Trace final
{
public:
    explicit Trace(quint16 port)
    {
        m_thread.reset(QThread::create([this, port] {
            RawIndiClient client(TIMER_FOCUSER);
            if (!client.open(port))
                return;
            while (!m_stop.loadAcquire())
                client.read_for(100);
            m_updates = client.updates();
        }));
        m_thread->start();
    }
    // Stops reading and gives what came.
    QList<RawIndiClient::Update> finish()
    {
        m_stop.storeRelease(1);
        m_thread->wait();
        return m_updates;
    }

private:
    std::unique_ptr<QThread> m_thread;
    QAtomicInt m_stop;
    QList<RawIndiClient::Update> m_updates;
};

double number(const RawIndiClient::Update &update, const QString &element)
{
    return update.elements.value(element).toDouble();
}

} // namespace

// The side buttons' stepping driving our focuser that only moves by time, through the real
// indiserver: FOCUS_TIMER pulses, one at a time, and what a release does with and without an
// abort.
class TimerFocuserTest final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void held_pulses_one_after_another_data();
    void held_pulses_one_after_another();

private:
    const DeviceReport &report() const { return m_control->focuser_monitor().report(); }
    double simulated(const QString &element) const
    {
        return m_server->property(SIMULATION).value(element).toDouble();
    }

    std::unique_ptr<IndiServerFixture> m_server;
    std::unique_ptr<Controller> m_control;
};

void TimerFocuserTest::cleanup()
{
    m_control.reset();
    m_server.reset();
}

void TimerFocuserTest::held_pulses_one_after_another_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("with_abort");
    QTest::newRow("outward, abort") << int(FocusStepper::Outward) << true;
    QTest::newRow("inward, abort") << int(FocusStepper::Inward) << true;
    QTest::newRow("outward, no abort") << int(FocusStepper::Outward) << false;
    QTest::newRow("inward, no abort") << int(FocusStepper::Inward) << false;
}

// Held, the motor runs pulse after pulse, each sent only once the last has ended, so the
// position moves a whole pulse's worth per pulse. Released while a pulse runs: with an abort the
// pulse is cut short and the motor stands; without one it runs to its end and nothing follows.
void TimerFocuserTest::held_pulses_one_after_another()
{
    QFETCH(int, direction);
    QFETCH(bool, with_abort);
    m_server = std::make_unique<IndiServerFixture>(
        TIMER_FOCUSER, QStringLiteral(TIMER_FOCUSER_DRIVER), QString(), SIMULATION);
    m_server->set_driver_environment({{QStringLiteral("TIMER_FOCUSER_ABORT"),
                                       with_abort ? QStringLiteral("1") : QStringLiteral("0")}});
    const QString error = m_server->start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_control = std::make_unique<Controller>(MOUNT);
    m_control->watch_focuser({HOST, m_server->port(), TIMER_FOCUSER});
    QTRY_VERIFY_WITH_TIMEOUT(report().focuser.steppable(), 15000);
    QVERIFY(report().focuser.timer_defined && !report().focuser.relative_defined);
    QCOMPARE(report().focuser.abort_defined, with_abort);

    int delivered = 0;
    connect(m_control->focuser().driver(), &FocuserDriver::command_delivered, this,
            [&delivered] { ++delivered; });
    m_control->focuser().change_step(+2); // 400 ms pulses: a release lands inside one
    const double pulse_steps = FocusStepper::DEFAULT_PULSE_MS * 4 * STEPS_PER_SECOND / 1000;
    Trace trace(m_server->port());
    QTest::qWait(300);
    m_control->focuser().press(direction);
    QTRY_VERIFY_WITH_TIMEOUT(delivered >= 3, 20000);
    // Just after a pulse has begun.
    const int before = delivered;
    QTRY_VERIFY_WITH_TIMEOUT(delivered > before && report().focuser.busy(), 10000);
    m_control->focuser().release_and_wait();
    QTest::qWait(1500);
    const QList<RawIndiClient::Update> updates = trace.finish();

    // Each pulse began after the one before had ended.
    double pulses = 0;
    bool ended = true;
    QStringList timeline;
    for (const RawIndiClient::Update &update : updates) {
        if (update.property == TIMER && update.state != QLatin1String("Busy"))
            ended = true;
        if (update.property == SIMULATION && number(update, QStringLiteral("PULSES")) > pulses) {
            timeline << QStringLiteral("%1:pulse").arg(update.received_ms);
            QVERIFY2(ended, qPrintable(timeline.join(QLatin1Char(' '))));
            ended = false;
            pulses = number(update, QStringLiteral("PULSES"));
        } else if (update.property == TIMER) {
            timeline << QStringLiteral("%1:%2").arg(update.received_ms).arg(update.state);
        }
    }
    const QString line = timeline.join(QLatin1Char(' '));
    QVERIFY2(pulses >= 4, qPrintable(line));
    QCOMPARE(simulated(QStringLiteral("PULSES")), pulses);
    // Every command the stepper delivered was one pulse, plus the abort.
    QCOMPARE(double(delivered), pulses + (with_abort ? 1 : 0));

    const double moved = (simulated(QStringLiteral("POSITION")) - START) * direction;
    QCOMPARE(m_server->property_state(SIMULATION), QStringLiteral("Ok"));
    if (with_abort) {
        QCOMPARE(simulated(QStringLiteral("ABORTS")), 1.0);
        QCOMPARE(m_server->property_state(TIMER), QStringLiteral("Idle"));
        QVERIFY2(moved > (pulses - 1) * pulse_steps && moved < pulses * pulse_steps,
                 qPrintable(QString::number(moved)));
    } else {
        QCOMPARE(simulated(QStringLiteral("ABORTS")), 0.0);
        QCOMPARE(m_server->property_state(TIMER), QStringLiteral("Ok"));
        QCOMPARE(moved, pulses * pulse_steps);
    }
    // Stands.
    const double stopped_at = simulated(QStringLiteral("POSITION"));
    QTest::qWait(800);
    QCOMPARE(simulated(QStringLiteral("POSITION")), stopped_at);
}

QTEST_GUILESS_MAIN(TimerFocuserTest)
#include "tst_timerfocuser.moc"
