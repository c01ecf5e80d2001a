#include "control/mountmonitor.h"

#include "mount/indi/indinames.h"
#include "watch/devicewatch.h"

#include <algorithm>
#include <limits>

namespace {

// Events kept for a command whose note is late; more than this within EARLY_ANSWER_MS is a flood.
constexpr int MAX_UNANSWERED = 64;

} // namespace

MountMonitor::MountMonitor(QObject *parent) : QObject(parent)
{
    m_alarm_timer.setSingleShot(true);
    m_alarm_timer.setInterval(REFUSAL_SHOWN_MS);
    connect(&m_alarm_timer, &QTimer::timeout, this, [this] {
        m_alarm.clear();
        emit changed();
    });
    m_follow_timer.setSingleShot(true);
    connect(&m_follow_timer, &QTimer::timeout, this, &MountMonitor::_judge_followed);
    m_clock.start();
}

MountMonitor::~MountMonitor()
{
    stop_watching();
}

void MountMonitor::watch(const QString &host, qint64 port, const QString &device)
{
    if (watches(host, port, device))
        return;
    stop_watching();
    _forget_answers();
    m_host = host;
    m_port = port;
    m_device = device;
    m_report = DeviceReport{};
    m_watch = new DeviceWatch(host, port, device, this);
    // A report of a watch already replaced may still wait in the queue; only this one counts.
    const quint64 generation = ++m_generation;
    connect(m_watch, &DeviceWatch::report_changed, this,
            [this, generation](const DeviceReport &report) {
                if (generation == m_generation)
                    take_report(report);
            });
    m_watch->start();
    emit changed();
}

// Waiting here for a watch in its connect or name lookup would hold the window.
void MountMonitor::stop_watching()
{
    ++m_generation;
    if (!m_watch)
        return;
    disconnect(m_watch, nullptr, this, nullptr);
    connect(m_watch, &QThread::finished, m_watch, &QObject::deleteLater);
    m_watch->stop();
    m_watch = nullptr;
}

bool MountMonitor::watches(const QString &host, qint64 port, const QString &device) const
{
    return m_watch && host == m_host && port == m_port && device == m_device;
}

bool MountMonitor::tracking_missing() const
{
    return m_report.link == DeviceReport::Link::Connected && m_report.settled &&
           m_report.driver_connected == true && !m_report.tracking;
}

void MountMonitor::note_command(const Command &command)
{
    m_command = command;
    m_answered = false;
    m_since_command.start();
    m_alarm.clear();
    m_alarm_timer.stop();
    // What came just before the note may be its answer, in the order the driver sent it.
    const qint64 now = m_clock.elapsed();
    QList<Event> early = m_unanswered;
    m_unanswered.clear();
    for (const Event &event : qAsConst(early))
        if (now - event.received_ms <= EARLY_ANSWER_MS)
            _answer(event);
    if (_command_goes_to_watched())
        _follow(command);
    emit changed();
}

// A new motion of ours on an axis ends the following of the stop there (and of a stop that ended
// none of ours); a delivered stop is followed; other commands change nothing.
void MountMonitor::_follow(const Command &command)
{
    const bool motion = !command.stop_delivered && !command.axis.isEmpty();
    const QString axis = command.ends_our_motion ? command.axis : QString();
    if (!motion && !command.stop_delivered)
        return;
    const QString replaced = motion ? command.axis : axis;
    m_followed.erase(std::remove_if(m_followed.begin(), m_followed.end(),
                                    [&](const FollowedStop &stop) {
                                        return stop.axis == replaced || stop.axis.isEmpty();
                                    }),
                     m_followed.end());
    if (command.stop_delivered)
        m_followed.append({axis, command.direction, m_clock.elapsed(), !axis.isEmpty()});
    _arm_follow_timer();
}

void MountMonitor::_arm_follow_timer()
{
    qint64 due = std::numeric_limits<qint64>::max();
    for (const FollowedStop &stop : qAsConst(m_followed)) {
        if (stop.escalation_due)
            due = std::min(due, stop.delivered_ms + ESCALATE_MS);
        if (stop.check_due)
            due = std::min(due, stop.delivered_ms + STOP_CHECK_MS);
    }
    if (m_followed.isEmpty())
        m_follow_timer.stop();
    else
        m_follow_timer.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

// Escalates a stop of ours whose motion still goes ESCALATE_MS after it, and warns of one still
// going STOP_CHECK_MS after it; each once.
void MountMonitor::_judge_followed()
{
    const qint64 now = m_clock.elapsed();
    for (FollowedStop &stop : m_followed) {
        if (stop.escalation_due && now >= stop.delivered_ms + ESCALATE_MS) {
            stop.escalation_due = false;
            if (_still_reported(stop))
                _escalate(stop);
        }
        if (stop.check_due && now >= stop.delivered_ms + STOP_CHECK_MS) {
            stop.check_due = false;
            if (_still_reported(stop) && m_stop_alarm.isEmpty())
                _show_alarm(tr("A mechanika a STOP után is mozog!"));
        }
    }
    m_followed.erase(std::remove_if(m_followed.begin(), m_followed.end(),
                                    [](const FollowedStop &stop) {
                                        return !stop.escalation_due && !stop.check_due;
                                    }),
                     m_followed.end());
    _arm_follow_timer();
}

// The motion the stop ended, as the mount reports it: that axis moving in our direction. A stop
// that ended none of ours stopped both axes: any axis moving. A slew is no motion of an axis.
bool MountMonitor::_still_reported(const FollowedStop &stop) const
{
    if (stop.axis.isEmpty())
        return m_report.axis_moving();
    const std::optional<DeviceReport::Axis> &axis =
        stop.axis == IndiNames::MOTION_NS ? m_report.north_south : m_report.west_east;
    return axis && axis->moving() && axis->on == stop.direction;
}

bool MountMonitor::_command_in_view() const
{
    return m_since_command.isValid() && m_since_command.elapsed() <= ANSWER_MS;
}

bool MountMonitor::_command_goes_to_watched() const
{
    return m_command.host == m_host && m_command.port == m_port && m_command.device == m_device;
}

// Whether the event answers the command in view; a refusal that does is shown.
bool MountMonitor::_answer(const Event &event)
{
    if (!_command_goes_to_watched())
        return false;
    const bool ours =
        m_command.properties.isEmpty() || m_command.properties.contains(event.property);
    if (!event.refusal) {
        if (!ours || m_command.properties.isEmpty())
            return false;
        m_answered = true;
        return true;
    }
    if (event.property.isEmpty() ? m_answered : !ours)
        return false;
    _show_alarm(event.text);
    return true;
}

void MountMonitor::_forget_answers()
{
    m_alarm.clear();
    m_alarm_timer.stop();
    m_followed.clear();
    m_follow_timer.stop();
    m_stop_alarm.clear();
    m_unanswered.clear();
}

void MountMonitor::take_report(const DeviceReport &report)
{
    const DeviceReport before = m_report;
    m_report = report;
    QList<Event> events;
    const qint64 now = m_clock.elapsed();
    if (report.refusal_count != before.refusal_count)
        events.append(
            {report.refusal_position, report.refusal_property, true, report.refusal, now});
    for (auto it = report.set_positions.cbegin(); it != report.set_positions.cend(); ++it)
        if (before.set_positions.value(it.key()) != it.value())
            events.append({it.value(), it.key(), false, QString(), now});
    // A refusal and the set that carries it share their place: the refusal first.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.position < b.position || (a.position == b.position && a.refusal && !b.refusal);
    });
    for (const Event &event : qAsConst(events)) {
        if (_command_in_view() && _answer(event))
            continue;
        // Perhaps the answer to a command whose note is still on its way.
        m_unanswered.append(event);
    }
    while (!m_unanswered.isEmpty() && (m_unanswered.size() > MAX_UNANSWERED ||
                                       now - m_unanswered.first().received_ms > EARLY_ANSWER_MS))
        m_unanswered.removeFirst();
    // Rest is what the mount says of both axes: a Busy axis with no direction On is not idle yet.
    if (!m_stop_alarm.isEmpty() && !report.axis_moving() && !report.axis_busy())
        m_stop_alarm.clear();
    if (report.tracking && report.tracking != before.tracking)
        emit tracking_reported(*report.tracking);
    if (report.rate_index >= 0 &&
        (report.rate_index != before.rate_index || report.rate_labels != before.rate_labels))
        emit slew_rate_reported(report.rate_index, report.rate_labels.value(report.rate_index));
    emit changed();
}

void MountMonitor::_escalate(const FollowedStop &stop)
{
    const bool abort = m_report.abort_defined;
    m_stop_alarm =
        abort ? tr("A STOP nem hatott: újra elküldve, és ABORT (vészleállítás) elküldve!")
              : tr("A STOP nem hatott: újra elküldve; a meghajtónak nincs ABORT parancsa!");
    emit stop_not_taken(abort, stop.axis);
    emit changed();
}

void MountMonitor::_show_alarm(const QString &text)
{
    m_alarm = text;
    m_alarm_timer.start();
    emit changed();
}
