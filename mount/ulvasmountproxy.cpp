#include "mount/ulvasmountproxy.h"

#include "common/consoleline.h"
#include "mount/discovery/mountsettingsquery.h"
#include "mount/indi/indinames.h"
#include "mount/indi/indiwriter.h"
#include "mount/indi/xmlattribute.h"
#include "mount/link/oneshotsocket.h"

#include <utility>

namespace {

const QStringList FALLBACK_NAMES = {QStringLiteral("SLEW_GUIDE"), QStringLiteral("SLEW_CENTERING"),
                                    QStringLiteral("SLEW_FIND"), QStringLiteral("SLEW_MAX")};
const QStringList FALLBACK_LABELS = {QStringLiteral("1x (Guide)"), QStringLiteral("2x (Centering)"),
                                     QStringLiteral("3x (Find)"), QStringLiteral("4x (Max)")};
constexpr int FALLBACK_INDEX = 1;

using IndiNames::SLEW_RATE;
using IndiNames::TRACK_STATE;
const SwitchStates STOP_NORTH_SOUTH = {{QStringLiteral("MOTION_NORTH"), false},
                                       {QStringLiteral("MOTION_SOUTH"), false}};
const SwitchStates STOP_WEST_EAST = {{QStringLiteral("MOTION_WEST"), false},
                                     {QStringLiteral("MOTION_EAST"), false}};

const QString &property_of(MotionGuard::Axis axis)
{
    return axis == MotionGuard::Axis::NorthSouth ? IndiNames::MOTION_NS : IndiNames::MOTION_WE;
}

} // namespace

UlvasMountProxy::UlvasMountProxy(QString indi_host, qint64 indi_port, QString device_name)
    : indi_host(std::move(indi_host)), indi_port(indi_port), device_name(std::move(device_name))
{
}

QString UlvasMountProxy::_dev() const
{
    return quote_xml_attribute(device_name);
}

QString UlvasMountProxy::_switch_xml(const QString &property, const SwitchStates &states) const
{
    return IndiWriter::new_switch_vector(device_name, property, states);
}

QString UlvasMountProxy::_get_properties_xml() const
{
    return IndiWriter::get_properties(device_name, SLEW_RATE) +
           IndiWriter::get_properties(device_name, TRACK_STATE);
}

bool UlvasMountProxy::send_indi_command(const QString &message)
{
    const QString lookup_error = _resolve_server();
    if (!motion.armed())
        return _report_send(lookup_error, _server_text());
    return _send_to(*motion.current(), message.toUtf8());
}

bool UlvasMountProxy::_send_to(MotionTarget &target, const QByteArray &message)
{
    std::list<Outgoing> messages;
    messages.emplace_back(target, message);
    _deliver(messages);
    return messages.front().error.isEmpty();
}

void UlvasMountProxy::_deliver(std::list<Outgoing> &messages)
{
    for (Outgoing &outgoing : messages)
        _write(outgoing);
    for (Outgoing &outgoing : messages) {
        _confirm(outgoing);
        const bool current = &outgoing.target == motion.current();
        _report_send(outgoing.error, current ? _server_text() : outgoing.target.server());
    }
}

void UlvasMountProxy::_write(Outgoing &outgoing)
{
    MotionTarget &target = outgoing.target;
    const bool current = &target == motion.current();
    // While control runs a command goes out on a connection opened ahead (the first of several
    // requests to complete), but only behind messages the server has taken: it may read a
    // connection it accepted long ago before an earlier message on another.
    bool timed_out = false;
    if (current && m_keep_ready && m_ready.wait_taken(OneShotSocket::TIMEOUT_MS))
        outgoing.on_ready_connection = outgoing.socket.adopt(
            m_ready.take_first_ready(target.address(), OneShotSocket::TIMEOUT_MS, timed_out));
    if (outgoing.on_ready_connection) {
        outgoing.error = outgoing.socket.send_all(outgoing.message);
        if (outgoing.error.isEmpty())
            return;
        outgoing.on_ready_connection = false;
    }
    if (timed_out) {
        // Another second for a connection of its own would only hold the next command back.
        outgoing.error = QStringLiteral("timed out");
        m_server.invalidate();
        return;
    }
    outgoing.error = outgoing.socket.connect_to(target.address());
    // The name is looked up again for the next command: the server may have moved.
    if (!outgoing.error.isEmpty() && current)
        m_server.invalidate();
    if (outgoing.error.isEmpty())
        outgoing.error = outgoing.socket.send_all(outgoing.message);
}

void UlvasMountProxy::_confirm(Outgoing &outgoing)
{
    if (outgoing.error.isEmpty())
        outgoing.error = outgoing.socket.wait_acknowledged();
    // A connection opened ahead that the server has dropped meanwhile (a reset, not a timeout,
    // after which the connection is gone) costs a fresh one.
    if (!outgoing.error.isEmpty() && outgoing.on_ready_connection && outgoing.socket.is_open()) {
        outgoing.on_ready_connection = false;
        outgoing.error = outgoing.socket.deliver(outgoing.target.address(), outgoing.message);
    }
    // While control runs the next message waits until the server has taken this one.
    const bool current = &outgoing.target == motion.current();
    if (outgoing.error.isEmpty() && current && m_keep_ready)
        m_ready.hand_in(outgoing.socket.release());
    outgoing.socket.close();
}

bool UlvasMountProxy::refill_connections()
{
    const bool awaiting = m_ready.reap_taken(OneShotSocket::TIMEOUT_MS);
    if (m_keep_ready && motion.current())
        m_ready.fill(motion.current()->address());
    return awaiting;
}

void UlvasMountProxy::keep_connections_ready(bool on)
{
    m_keep_ready = on;
    if (!on) {
        m_ready.close_all();
        return;
    }
    _resolve_server();
    refill_connections();
}

bool UlvasMountProxy::_report_send(const QString &error, const QString &server)
{
    last_send_error = error;
    if (error.isEmpty())
        return true;
    print_console_line(QStringLiteral("INDI Socket hiba (%1): %2").arg(server, error));
    return false;
}

QString UlvasMountProxy::_server_text() const
{
    return QStringLiteral("%1:%2").arg(indi_host, QString::number(indi_port));
}

QString UlvasMountProxy::_resolve_server()
{
    if (!m_server.holds(indi_host, indi_port)) {
        m_armed_device.clear();
        const QString error = m_server.resolve(indi_host, indi_port);
        if (!error.isEmpty()) {
            // Commands reach no mount for now; the mounts reached before stay guarded.
            motion.disarm();
            return error;
        }
    }
    if (m_armed_device != device_name || !motion.armed()) {
        motion.arm(m_server.address(), _server_text(),
                   _switch_xml(IndiNames::MOTION_NS, STOP_NORTH_SOUTH).toUtf8(),
                   _switch_xml(IndiNames::MOTION_WE, STOP_WEST_EAST).toUtf8());
        m_armed_device = device_name;
        m_move_messages.clear();
    }
    return {};
}

void UlvasMountProxy::_send_motion(MotionGuard::Axis axis, const QString &on, const QString &off)
{
    const QString lookup_error = _resolve_server();
    MotionTarget *target = motion.current();
    if (!target) {
        _report_send(lookup_error, _server_text());
        return;
    }
    // A driver takes a new direction on an axis that still moves as a stop: end the old motion
    // first, so that the new one moves the mount.
    if (target->state(axis) != MotionGuard::State::Idle)
        _send_stop(*target, axis);
    // In effect from before the send: a crash halfway must still stop this axis. A stop of this
    // axis still waiting to be retried is dropped by this: it must never undo the new move.
    target->set_state(axis, MotionGuard::State::Moving);
    stop_retrier.drop(*target, axis);
    _send_to(*target, _move_message(axis, on, off));
}

// Written once per device: a press should cost little more than its bytes on the wire.
const QByteArray &UlvasMountProxy::_move_message(MotionGuard::Axis axis, const QString &on,
                                                 const QString &off)
{
    auto it = m_move_messages.find(on);
    if (it == m_move_messages.end())
        it = m_move_messages.insert(
            on, _switch_xml(property_of(axis), {{on, true}, {off, false}}).toUtf8());
    return *it;
}

void UlvasMountProxy::move_north()
{
    _send_motion(MotionGuard::Axis::NorthSouth, QStringLiteral("MOTION_NORTH"),
                 QStringLiteral("MOTION_SOUTH"));
}

void UlvasMountProxy::move_south()
{
    _send_motion(MotionGuard::Axis::NorthSouth, QStringLiteral("MOTION_SOUTH"),
                 QStringLiteral("MOTION_NORTH"));
}

void UlvasMountProxy::move_east()
{
    _send_motion(MotionGuard::Axis::WestEast, QStringLiteral("MOTION_EAST"),
                 QStringLiteral("MOTION_WEST"));
}

void UlvasMountProxy::move_west()
{
    _send_motion(MotionGuard::Axis::WestEast, QStringLiteral("MOTION_WEST"),
                 QStringLiteral("MOTION_EAST"));
}

void UlvasMountProxy::stop()
{
    // Both axes, even when the first fails; a failed one is retried later. Each stop goes to the
    // mount whose motion it ends: the current one, and any other still set moving by us. The
    // north-south stop is written first, but the west-east one does not wait for its
    // acknowledgement: on a lossy link that wait alone could cost a retransmission.
    const QString lookup_error = _resolve_server();
    std::list<Outgoing> stops;
    std::list<MotionGuard::Axis> axes;
    for (const MotionGuard::Axis axis : MotionGuard::AXES) {
        for (MotionTarget *target = motion.newest(); target; target = target->older()) {
            if (target == motion.current() || target->state(axis) == MotionGuard::State::Moving) {
                stops.emplace_back(*target, target->stop_message(axis));
                axes.push_back(axis);
            }
        }
    }
    _deliver(stops);
    auto axis = axes.cbegin();
    for (const Outgoing &sent : stops)
        sent.target.set_state(*axis++, sent.error.isEmpty() ? MotionGuard::State::Idle
                                                            : MotionGuard::State::StopPending);
    for (int i = 0; i < int(MotionGuard::AXES.size()) && !motion.armed(); ++i)
        _report_send(lookup_error, _server_text());
}

bool UlvasMountProxy::_send_stop(MotionTarget &target, MotionGuard::Axis axis)
{
    const bool sent = _send_to(target, target.stop_message(axis));
    target.set_state(axis, sent ? MotionGuard::State::Idle : MotionGuard::State::StopPending);
    return sent;
}

void UlvasMountProxy::abort_motion()
{
    send_indi_command(_switch_xml(IndiNames::ABORT_MOTION, {{IndiNames::ABORT, true}}));
}

bool UlvasMountProxy::toggle_tracking()
{
    tracking_active = !tracking_active;
    m_tracking_echoes.sent(tracking_active);
    send_indi_command(_switch_xml(TRACK_STATE, {{QStringLiteral("TRACK_ON"), tracking_active},
                                                {QStringLiteral("TRACK_OFF"), !tracking_active}}));
    return tracking_active;
}

std::optional<QString> UlvasMountProxy::set_slew_rate(int index)
{
    if (slew_rate_names.isEmpty())
        return std::nullopt;
    current_rate_idx = qBound(0, index, int(slew_rate_names.size()) - 1);
    const QString selected = slew_rate_names.at(current_rate_idx);
    m_rate_echoes.sent(current_rate_idx);
    SwitchStates states;
    for (const QString &name : qAsConst(slew_rate_names))
        states.append({name, name == selected});
    send_indi_command(_switch_xml(SLEW_RATE, states));
    return slew_rates.value(current_rate_idx);
}

void UlvasMountProxy::follow_reports()
{
    const std::optional<int> index = reported.take_rate();
    if (index && *index < slew_rate_names.size() && m_rate_echoes.is_news(*index))
        current_rate_idx = *index;
    const std::optional<bool> on = reported.take_tracking();
    if (on && m_tracking_echoes.is_news(*on))
        tracking_active = *on;
}

RateDiscovery UlvasMountProxy::fetch_slew_rates(double time_limit)
{
    // Each start of control looks the name up afresh; the commands then reuse the address.
    m_server.invalidate();
    const QString lookup_error = _resolve_server();
    if (!lookup_error.isEmpty())
        return _use_fallback_rates(RateDiscovery::Source::Unreachable, lookup_error);
    const MountSettingsAnswer answer =
        MountSettingsQuery::run(m_server.address(), _get_properties_xml().toUtf8(), device_name,
                                {SLEW_RATE, TRACK_STATE}, time_limit);
    if (!answer.sent)
        return _use_fallback_rates(RateDiscovery::Source::Unreachable, answer.error);
    // Without a usable definition the tracking state stays what it was.
    const RateAndTrackingDefinition &definition = answer.definition;
    if (definition.tracking)
        tracking_active = *definition.tracking;

    // Rates that arrived count even when the connection failed afterwards.
    for (const QString &line : definition.cap_notices())
        print_console_line(line);
    if (definition.names.isEmpty())
        return _use_fallback_rates(RateDiscovery::Source::NoAnswer,
                                   answer.error.isEmpty() ? answer.unreadable : answer.error);

    slew_rate_names = definition.names;
    slew_rates = definition.labels;
    // With no switch On the previous selection is kept, clamped to the new list.
    current_rate_idx =
        qMin(definition.on_index.value_or(current_rate_idx), int(slew_rate_names.size()) - 1);
    return {};
}

RateDiscovery UlvasMountProxy::_use_fallback_rates(RateDiscovery::Source source,
                                                   const QString &error)
{
    if (!error.isEmpty())
        print_console_line(QStringLiteral("Slew rate lekérdezési hiba: ") + error);
    print_console_line(
        QStringLiteral("INDI nem válaszolt a Slew Rate-re, alapértelmezett értékek használata."));
    print_console_line(QStringLiteral("  (szerver: %1:%2, eszköz: '%3' - ellenőrizd, hogy az "
                                      "eszköz csatlakoztatva van-e az Ulvasban!)")
                           .arg(indi_host, QString::number(indi_port), device_name));
    slew_rate_names = FALLBACK_NAMES;
    slew_rates = FALLBACK_LABELS;
    current_rate_idx = FALLBACK_INDEX;
    return {source, error};
}
