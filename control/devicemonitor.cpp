#include "control/devicemonitor.h"

#include "watch/devicewatch.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// Events kept for a command whose note is late; more than this within EARLY_ANSWER_MS is a flood.
constexpr int MAX_UNANSWERED = 64;

DeviceMonitor::Clock steady_clock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

DeviceMonitor::DeviceMonitor(QObject *parent, Clock clock)
    : QObject(parent), m_clock(clock ? std::move(clock) : steady_clock()),
      m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    m_alarm_timer.setSingleShot(true);
    m_alarm_timer.setInterval(REFUSAL_SHOWN_MS);
    connect(&m_alarm_timer, &QTimer::timeout, this, [this] {
        m_alarm.clear();
        emit changed();
    });
}

DeviceMonitor::~DeviceMonitor()
{
    stop_watching();
}

void DeviceMonitor::watch(const DeviceTarget &target)
{
    // The same target asked for again (a field left, control started): the user wants it now.
    if (watches(target))
        return retry_now();
    stop_watching();
    _forget_answers();
    m_target = target;
    m_report = DeviceReport{};
    m_let_go = false;
    m_watch = new DeviceWatch(target.host, target.port, target.device, this);
    // A report of a watch already replaced may still wait in the queue; only this one counts.
    const quint64 generation = m_generation->load();
    connect(m_watch, &DeviceWatch::report_changed, this,
            [this, generation](const DeviceReport &report) {
                if (generation == m_generation->load())
                    take_report(report);
            });
    for (const Forward &forward : qAsConst(m_forwards))
        _connect_forward(forward);
    m_watch->start();
    emit changed();
}

void DeviceMonitor::forward_reports(QObject *context,
                                    std::function<void(const DeviceReport &)> take)
{
    m_forwards.append({context, std::move(take)});
    if (m_watch)
        _connect_forward(m_forwards.last());
}

// Queued to the context's thread; the generation is looked at there, on arrival.
void DeviceMonitor::_connect_forward(const Forward &forward)
{
    const std::shared_ptr<std::atomic<quint64>> current = m_generation;
    const quint64 generation = current->load();
    connect(m_watch, &DeviceWatch::report_changed, forward.context,
            [current, generation, take = forward.take](const DeviceReport &report) {
                if (generation == current->load())
                    take(report);
            });
}

// Waiting here for a watch in its connect or name lookup would hold the window.
void DeviceMonitor::stop_watching()
{
    ++*m_generation;
    if (!m_watch)
        return;
    m_let_go = true;
    disconnect(m_watch, &DeviceWatch::report_changed, nullptr, nullptr);
    connect(m_watch, &QThread::finished, m_watch, &QObject::deleteLater);
    m_watch->stop();
    m_watch = nullptr;
}

bool DeviceMonitor::watches(const DeviceTarget &target) const
{
    return m_watch && target == m_target;
}

void DeviceMonitor::retry_now()
{
    if (m_watch)
        m_watch->retry_now();
}

bool DeviceMonitor::state_unknown() const
{
    if (!m_reported)
        return false;
    if (m_let_go || m_report.link != DeviceReport::Link::Connected)
        return true;
    // Until the definitions settle, a device not seen yet may still come.
    return (m_report.settled && !m_report.device_known) || m_report.driver_connected == false;
}

bool DeviceMonitor::tracking_missing() const
{
    return m_report.link == DeviceReport::Link::Connected && m_report.settled &&
           m_report.driver_connected == true && !m_report.tracking;
}

void DeviceMonitor::note_command(const Command &command)
{
    m_command = command;
    m_answered = false;
    const qint64 now = m_clock();
    m_command_ms = now;
    m_alarm.clear();
    m_alarm_timer.stop();
    // What came just before the note may be its answer, in the order the driver sent it.
    QList<Event> early = m_unanswered;
    m_unanswered.clear();
    for (const Event &event : qAsConst(early))
        if (now - event.received_ms <= EARLY_ANSWER_MS)
            _answer(event);
    emit changed();
}

bool DeviceMonitor::_command_in_view() const
{
    return m_command_ms >= 0 && m_clock() - m_command_ms <= ANSWER_MS;
}

bool DeviceMonitor::_command_goes_to_watched() const
{
    return m_command.target == m_target;
}

// Whether the event answers the command in view; a refusal that does is shown.
bool DeviceMonitor::_answer(const Event &event)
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

void DeviceMonitor::_forget_answers()
{
    m_alarm.clear();
    m_alarm_timer.stop();
    m_stop_alarm.clear();
    m_unanswered.clear();
}

void DeviceMonitor::take_report(const DeviceReport &report)
{
    const DeviceReport before = m_report;
    m_report = report;
    m_reported = true;
    m_let_go = false;
    QList<Event> events;
    const qint64 now = m_clock();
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
    if (const std::optional<bool> on = report.new_tracking(before))
        emit tracking_reported(*on);
    if (report.new_rate(before))
        emit slew_rate_reported(report.rate_index, report.rate_labels.value(report.rate_index));
    emit changed();
}

void DeviceMonitor::show_stop_not_taken(bool abort)
{
    const QString text =
        abort ? tr("A STOP nem hatott: újra elküldve, és ABORT (vészleállítás) elküldve!")
              : tr("A STOP nem hatott: újra elküldve; a meghajtónak nincs ABORT parancsa!");
    // Told from another thread: the axes may be reported at rest by now.
    if (!m_report.axis_moving() && !m_report.axis_busy())
        return _show_alarm(text);
    m_stop_alarm = text;
    emit changed();
}

void DeviceMonitor::show_still_moving()
{
    if (m_stop_alarm.isEmpty())
        _show_alarm(tr("A mechanika a STOP után is mozog!"));
}

void DeviceMonitor::_show_alarm(const QString &text)
{
    m_alarm = text;
    m_alarm_timer.start();
    emit changed();
}
