#pragma once

#include "mount/link/devicetarget.h"
#include "watch/devicereport.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class DeviceWatch;

// What a device reports, for the window, and the alarm our commands raise there: a refusal of our
// command, or (told by MountSafety) a stop the mount did not follow. Owns the watch and renews it
// whenever the target changes; the reports also go straight to the threads that act on them
// (forward_reports), never through this one. Lives on the window's thread.
//
// Which refusal answers our command: one that comes within ANSWER_MS after the note of the
// command (or EARLY_ANSWER_MS before it, as the note travels apart from the watch's report),
// about the device the command went to, when the watch watches that device, and
// - where the server names a property (an Alert on a vector, a warning in its message): when it
//   is one of the properties the command set;
// - where it names none (a message to the whole device): as long as the driver has not answered
//   the command yet, that is until the first set of one of its properties; a warning after that
//   belongs to someone else's command.
// A refusal or an answer counts for one command only. The alarm it raises goes at the next
// command, after REFUSAL_SHOWN_MS, or when the target changes.
class DeviceMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceMonitor)

public:
    // A refusal this long after our command may be its answer.
    static constexpr qint64 ANSWER_MS = 3000;
    static constexpr int REFUSAL_SHOWN_MS = 10000;
    // The note of our command comes from the capture worker, the refusal from the watch: a
    // refusal this long before the note may still be its answer.
    static constexpr qint64 EARLY_ANSWER_MS = 1000;

    // Milliseconds on a monotonic clock; tests pass their own.
    using Clock = std::function<qint64()>;

    // A command of ours: where it went, and what it set (empty: not told, any property's refusal
    // answers).
    struct Command
    {
        DeviceTarget target;
        QStringList properties;
    };

    explicit DeviceMonitor(QObject *parent = nullptr, Clock clock = {});
    ~DeviceMonitor() override;

    // Watches this target from now on; nothing changes when it is the one watched.
    void watch(const DeviceTarget &target);
    void stop_watching();
    bool watches(const DeviceTarget &target) const;
    // A watch waiting to reconnect tries at once.
    void retry_now();
    // Every report of the current watch, and of each later one, is also handed to take, on the
    // thread of context, as the watch sends it; a report of a watch since replaced is not.
    void forward_reports(QObject *context, std::function<void(const DeviceReport &)> take);
    const DeviceReport &report() const { return m_report; }
    // The device watched; empty while none is.
    const QString &device() const { return m_target.device; }
    // What is watched, or was last.
    const DeviceTarget &target() const { return m_target; }
    // A refusal or a stop not followed, shown for a while (a stop that did not take: until the
    // axes are reported idle); empty when there is none.
    const QString &alarm() const { return m_stop_alarm.isEmpty() ? m_alarm : m_stop_alarm; }
    // The mount answered with its definitions and has no tracking property.
    bool tracking_missing() const;
    // What the device said last no longer holds: the link is lost, the watch was let go, or the
    // device or its driver is gone from the server, or another target is watched and has not
    // said it yet. Not before the first watch has reported anything.
    bool state_unknown() const;
    // Each command of ours.
    void note_command(const Command &command);
    // Each report of the watch.
    void take_report(const DeviceReport &report);
    // Our stop did not take and was sent again, with the abort or without (the driver has none).
    void show_stop_not_taken(bool abort);
    // The mount still moves STOP_CHECK_MS after our stop.
    void show_still_moving();

signals:
    // The report or the alarm changed.
    void changed();
    void tracking_reported(bool on);
    void slew_rate_reported(int index, const QString &label);

private:
    // A refusal, or a driver's answer (a set of property), in the order of the stream.
    struct Event
    {
        quint64 position;
        QString property; // a refusal's may be empty: the whole device
        bool refusal;
        QString text;
        qint64 received_ms; // on m_clock
    };
    struct Forward
    {
        QObject *context;
        std::function<void(const DeviceReport &)> take;
    };

    void _connect_forward(const Forward &forward);
    bool _command_in_view() const;
    bool _command_goes_to_watched() const;
    bool _answer(const Event &event);
    void _forget_answers();
    void _show_alarm(const QString &text);

    Clock m_clock;
    // A child: a replaced watch ends on its own thread and deletes itself; any still running
    // when the view goes are waited for then.
    DeviceWatch *m_watch = nullptr;
    // Of the watch whose reports count; read by the threads the reports are forwarded to.
    std::shared_ptr<std::atomic<quint64>> m_generation;
    QList<Forward> m_forwards;
    DeviceTarget m_target;
    DeviceReport m_report;
    bool m_reported = false; // a watch has reported since this view was made
    bool m_let_go = false;   // the watch was stopped, and nothing has reported since
    Command m_command;       // the last command of ours
    bool m_answered = false; // its driver has answered it
    qint64 m_command_ms = -1;
    QList<Event> m_unanswered; // events of the last EARLY_ANSWER_MS that no command took
    QString m_alarm;           // a refusal or a stop not followed, shown red for a while
    QTimer m_alarm_timer;
    // A stop escalated, shown until the mount reports both axes at rest.
    QString m_stop_alarm;
};
