#pragma once

#include "watch/devicereport.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class DeviceWatch;

// What the mount reports, and the alarm our commands raise: a refusal of our command, or a stop
// the mount did not follow. Passes on the tracking and slew rate as the mount has them. Owns the
// watch and renews it whenever the target changes.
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
class MountMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MountMonitor)

public:
    // A refusal this long after our command may be its answer.
    static constexpr int ANSWER_MS = 3000;
    static constexpr int REFUSAL_SHOWN_MS = 10000;
    // Still moving this long after our stop went through: the mount did not stop.
    static constexpr int STOP_CHECK_MS = 3000;
    // An axis still moving this long after our stop of our own motion went through: the stop
    // did not take, and is escalated.
    static constexpr int ESCALATE_MS = 1000;
    // The note of our command comes from the capture worker, the refusal from the watch: a
    // refusal this long before the note may still be its answer.
    static constexpr int EARLY_ANSWER_MS = 1000;

    // A command of ours, as the capture worker tells of it.
    struct Command
    {
        QString host;
        qint64 port = -1;
        QString device;
        QStringList properties;      // what it set; empty: not told, any property's refusal answers
        bool stop_delivered = false; // a stop that reached the server
        bool ends_our_motion = false; // that stop ended a motion our commands started
        // The motion axis (TELESCOPE_MOTION_NS or _WE) and its switch that our direction set, or
        // that our stop ended; empty when the command is neither or it is not known.
        QString axis = QString();
        QString direction = QString();
    };

    explicit MountMonitor(QObject *parent = nullptr);
    ~MountMonitor() override;

    // Watches this target from now on; nothing changes when it is the one watched.
    void watch(const QString &host, qint64 port, const QString &device);
    void stop_watching();
    bool watches(const QString &host, qint64 port, const QString &device) const;
    const DeviceReport &report() const { return m_report; }
    // The device watched; empty while none is.
    const QString &device() const { return m_device; }
    // A refusal or a stop not followed, shown for a while (a stop that did not take: until the
    // axes are reported idle); empty when there is none.
    const QString &alarm() const { return m_stop_alarm.isEmpty() ? m_alarm : m_stop_alarm; }
    // The mount answered with its definitions and has no tracking property.
    bool tracking_missing() const;
    // Each command of ours.
    void note_command(const Command &command);
    // Each report of the watch.
    void take_report(const DeviceReport &report);

signals:
    // The report or the alarm changed.
    void changed();
    void tracking_reported(bool on);
    void slew_rate_reported(int index, const QString &label);
    // Our motion on the axis our stop ended (its motion property) still moves ESCALATE_MS after
    // that stop: send the stop of that axis again, and the abort when the driver has one.
    void stop_not_taken(bool abort, const QString &axis);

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

    // A delivered stop of ours, followed whatever commands come after it, until it is judged:
    // on its axis and in its direction when it ended our motion, on any axis otherwise.
    struct FollowedStop
    {
        QString axis; // empty: the stop ended no motion of ours
        QString direction;
        qint64 delivered_ms; // on m_clock
        bool escalation_due;
        bool check_due = true;
    };

    bool _command_in_view() const;
    void _follow(const Command &command);
    void _judge_followed();
    void _arm_follow_timer();
    bool _still_reported(const FollowedStop &stop) const;
    bool _command_goes_to_watched() const;
    bool _answer(const Event &event);
    void _forget_answers();
    void _escalate(const FollowedStop &stop);
    void _show_alarm(const QString &text);

    // A child: a replaced watch ends on its own thread and deletes itself; any still running
    // when the view goes are waited for then.
    DeviceWatch *m_watch = nullptr;
    quint64 m_generation = 0; // of the watch whose reports count
    QString m_host;
    qint64 m_port = -1;
    QString m_device;
    DeviceReport m_report;
    Command m_command;       // the last command of ours
    bool m_answered = false; // its driver has answered it
    QElapsedTimer m_since_command;
    QElapsedTimer m_clock;
    QList<Event> m_unanswered; // events of the last EARLY_ANSWER_MS that no command took
    QString m_alarm;           // a refusal or a stop not followed, shown red for a while
    QTimer m_alarm_timer;
    QList<FollowedStop> m_followed; // at most one per axis
    QTimer m_follow_timer;
    // A stop escalated, shown until the mount reports both axes at rest.
    QString m_stop_alarm;
};
