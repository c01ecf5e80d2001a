#pragma once

#include "watch/devicereport.h"

#include <QList>
#include <QString>
#include <optional>

// Follows each delivered stop of ours until it is judged, with time passed in: a stop that ended
// our own motion is escalated when that motion still goes ESCALATE_MS after it, and any stop is
// warned of when the motion still goes STOP_CHECK_MS after it. Judged on the axis and in the
// direction of our motion when the stop ended one, on any axis otherwise; a slew is no motion of
// an axis. A new motion of ours on an axis ends the following of the stop there.
class StopFollower final
{
public:
    // Still moving this long after our stop went through: the mount did not stop.
    static constexpr qint64 STOP_CHECK_MS = 3000;
    // Our own motion still going this long after our stop of it went through: the stop did not
    // take, and is escalated.
    static constexpr qint64 ESCALATE_MS = 1000;

    // A stop or a direction of ours, as the capture worker tells of it.
    struct Note
    {
        bool stop_delivered = false;  // a stop that reached the server
        bool ends_our_motion = false; // that stop ended a motion our commands started
        // The motion axis (TELESCOPE_MOTION_NS or _WE) and its switch that our direction set, or
        // that our stop ended; empty when neither is known.
        QString axis;
        QString direction;
    };

    // What a judgement asks for.
    struct Verdict
    {
        // The axes whose stop did not take: stop them again, with the abort where the driver has
        // one (abort).
        QStringList escalate;
        bool abort = false;
        // A stop whose motion still goes STOP_CHECK_MS after it.
        bool still_moving = false;
    };

    void note(const Note &note, qint64 now_ms);
    void take_report(const DeviceReport &report) { m_report = report; }
    // When judge() is next due; none while nothing is followed.
    std::optional<qint64> due_ms() const;
    Verdict judge(qint64 now_ms);
    // Forgets every stop followed: the target changed.
    void clear() { m_followed.clear(); }

private:
    struct FollowedStop
    {
        QString axis; // empty: the stop ended no motion of ours
        QString direction;
        qint64 delivered_ms;
        bool escalation_due;
        bool check_due = true;
    };

    bool _still_reported(const FollowedStop &stop) const;

    DeviceReport m_report;
    QList<FollowedStop> m_followed; // at most one per axis
};
