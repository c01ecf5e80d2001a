#include "mount/ulvasmountproxy.h"

#include "common/consoleline.h"
#include "mount/discovery/mountsettingsquery.h"
#include "mount/indi/indinames.h"
#include "mount/indi/indiwriter.h"
#include "mount/indi/xmlattribute.h"
#include "mount/link/oneshotsocket.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <poll.h>
#include <thread>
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
    m_stop_retrier.set_order_check([this](quint64 move) { return m_ready.taken_through(move); });
}

QByteArray UlvasMountProxy::stop_message(const QString &device, MotionGuard::Axis axis)
{
    const SwitchStates &off =
        axis == MotionGuard::Axis::NorthSouth ? STOP_NORTH_SOUTH : STOP_WEST_EAST;
    return IndiWriter::new_switch_vector(device, property_of(axis), off).toUtf8();
}

QByteArray UlvasMountProxy::abort_message(const QString &device)
{
    return IndiWriter::new_switch_vector(device, IndiNames::ABORT_MOTION,
                                         {{IndiNames::ABORT, true}})
        .toUtf8();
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
    return _send_command(message, ReadyConnections::EVERY);
}

bool UlvasMountProxy::_send_command(const QString &message, ReadyConnections::Channel channel)
{
    const QString lookup_error = _resolve_server();
    if (!motion.armed())
        return _report_send(lookup_error, _server_text());
    if (channel == ReadyConnections::EVERY)
        return _send_to(*motion.current(), message.toUtf8(), channel);
    return _send_at_once(*motion.current(), message.toUtf8(), channel, false);
}

bool UlvasMountProxy::_send_to(MotionTarget &target, const QByteArray &message,
                               ReadyConnections::Channel channel, bool move, int wait_ms)
{
    Outgoing outgoing(target, message, channel, move);
    _write(outgoing, wait_ms);
    _confirm(outgoing);
    const bool current = &target == motion.current();
    return _report_send(outgoing.error, current ? _server_text() : target.server());
}

void UlvasMountProxy::_write(Outgoing &outgoing, int wait_ms)
{
    MotionTarget &target = outgoing.target;
    const bool current = &target == motion.current();
    // While control runs a command goes out on a connection opened ahead (the first of several
    // requests to complete), and unless it waits for nothing, only behind the messages of its
    // channel that the server has taken: it may read a connection it accepted long ago before an
    // earlier message on another.
    bool timed_out = false;
    if (current && m_keep_ready &&
        (wait_ms == NO_WAIT || m_ready.wait_taken(outgoing.channel, wait_ms)))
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

bool UlvasMountProxy::_write_spare(Outgoing &outgoing)
{
    outgoing.on_ready_connection =
        outgoing.socket.adopt(m_ready.take_established(outgoing.target.address()));
    return outgoing.on_ready_connection &&
           (outgoing.error = outgoing.socket.send_all(outgoing.message)).isEmpty();
}

void UlvasMountProxy::_confirm(Outgoing &outgoing)
{
    if (outgoing.error.isEmpty())
        outgoing.error = outgoing.socket.wait_acknowledged();
    // A connection opened ahead that died meanwhile (the server dropped it, or a firewall forgot
    // it and nothing came back) costs a fresh one, not the command.
    if (!outgoing.error.isEmpty() && outgoing.on_ready_connection) {
        outgoing.on_ready_connection = false;
        outgoing.error = outgoing.socket.deliver(outgoing.target.address(), outgoing.message);
    }
    outgoing.acknowledged = outgoing.error.isEmpty();
    _keep_or_close(outgoing);
}

// While control runs the next message waits until the server has taken this one.
void UlvasMountProxy::_keep_or_close(Outgoing &outgoing)
{
    const bool current = &outgoing.target == motion.current();
    if (outgoing.socket.is_open() && current && m_keep_ready)
        m_ready.hand_in(outgoing.socket.release(), outgoing.channel, outgoing.move);
    outgoing.socket.close();
}

void UlvasMountProxy::_send_stops(const std::vector<AxisStop> &stops)
{
    m_ready.reap_taken();
    // A copy may reach the server before a move it has not read yet.
    const quint64 overtakes = m_ready.newest_untaken_move();
    std::list<Outgoing> copies;
    for (size_t i = 0; i < stops.size(); ++i) {
        MotionTarget &target = *stops[i].target;
        // A move still waiting to go out is simply not sent.
        if (&target == motion.current())
            m_resends[size_t(stops[i].axis)].reset();
        copies.emplace_back(target, target.stop_message(stops[i].axis), int(stops[i].axis), false,
                            int(i));
        _write(copies.back(), NO_WAIT);
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        MotionTarget &target = *stops[i].target;
        if (&target != motion.current() || !m_keep_ready)
            continue;
        copies.emplace_back(target, target.stop_message(stops[i].axis), int(stops[i].axis), false,
                            int(i));
        if (!_write_spare(copies.back()))
            copies.pop_back();
    }
    const std::vector<bool> delivered = _confirm_stops(copies, stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        const AxisStop &stop = stops[i];
        stop.target->set_stop_after(stop.axis, overtakes);
        stop.target->set_state(stop.axis, delivered[i] && overtakes == 0
                                              ? MotionGuard::State::Idle
                                              : MotionGuard::State::StopPending);
    }
}

std::vector<bool> UlvasMountProxy::_confirm_stops(std::list<Outgoing> &copies, size_t count)
{
    using namespace std::chrono;
    std::vector<bool> delivered(count, false);
    const auto deadline = steady_clock::now() + milliseconds(OneShotSocket::TIMEOUT_MS);
    microseconds pause(50);
    for (bool waiting = true; waiting;) {
        waiting = false;
        for (Outgoing &copy : copies) {
            if (!copy.error.isEmpty() || copy.acknowledged || delivered[size_t(copy.stop)])
                continue;
            const std::optional<QString> result = copy.socket.acknowledged();
            if (result)
                copy.error = *result;
            copy.acknowledged = result && result->isEmpty();
            delivered[size_t(copy.stop)] = copy.acknowledged;
            waiting |= !result;
        }
        if (waiting && steady_clock::now() >= deadline)
            break;
        if (waiting) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, microseconds(milliseconds(5)));
        }
    }
    std::vector<QString> errors(count);
    for (Outgoing &copy : copies) {
        // A copy still on its way when another went through may arrive later: it only stops
        // what is stopped, and the next move waits until the server has taken it.
        if (!delivered[size_t(copy.stop)] || !copy.error.isEmpty()) {
            if (errors[size_t(copy.stop)].isEmpty())
                errors[size_t(copy.stop)] =
                    copy.error.isEmpty() ? QStringLiteral("timed out") : copy.error;
            copy.socket.discard();
        }
        _keep_or_close(copy);
    }
    // The first copies come first, one for each stop in order.
    auto first = copies.cbegin();
    for (size_t i = 0; i < count; ++i, ++first) {
        const bool current = &first->target == motion.current();
        _report_send(delivered[i] ? QString() : errors[i],
                     current ? _server_text() : first->target.server());
    }
    return delivered;
}

LinkWaits UlvasMountProxy::waits()
{
    if (m_keep_ready && motion.current())
        m_ready.fill(motion.current()->address());
    LinkWaits waits;
    m_ready.add_waits(waits.polled);
    if (m_stop_retrier.fd() >= 0)
        waits.polled.push_back({m_stop_retrier.fd(), POLLOUT, 0});
    waits.timeout_ms = m_stop_retrier.timeout_ms();
    // Acknowledgements come without an event: looked at every few milliseconds meanwhile.
    if (m_unconfirmed[0] || m_unconfirmed[1])
        waits.timeout_ms =
            waits.timeout_ms < 0 ? ACK_CHECK_MS : qMin(waits.timeout_ms, ACK_CHECK_MS);
    return waits;
}

bool UlvasMountProxy::woke()
{
    _confirm_moves();
    m_ready.reap_taken();
    _send_due_resends();
    const bool due = _send_due_stops();
    const bool retried = m_stop_retrier.advance();
    return due || retried;
}

void UlvasMountProxy::_send_due_resends()
{
    for (size_t channel = 0; channel < m_resends.size(); ++channel) {
        std::optional<Resend> &resend = m_resends[channel];
        if (!resend || !m_ready.taken(int(channel)))
            continue;
        const Resend again = *resend;
        resend.reset();
        // A move only while its button is still held.
        const auto axis = MotionGuard::Axis(channel);
        if (again.move && again.target->state(axis) != MotionGuard::State::Moving)
            continue;
        // The first one went through: this one is not waited for (a lost packet of it would hold
        // the next event for as long), only followed until the server has taken it.
        Outgoing outgoing(*again.target, again.message, int(channel), again.move);
        _write(outgoing, NO_WAIT);
        if (outgoing.error.isEmpty())
            _keep_or_close(outgoing);
    }
}

bool UlvasMountProxy::_send_move_unconfirmed(MotionTarget &target, const QByteArray &message,
                                             MotionGuard::Axis axis)
{
    Outgoing outgoing(target, message, int(axis), true);
    if (!_write_spare(outgoing))
        return false;
    const quint64 number = m_ready.hand_in(outgoing.socket.release(), int(axis), true);
    m_unconfirmed[size_t(axis)] = UnconfirmedMove{
        &target, message, number,
        std::chrono::steady_clock::now() + std::chrono::milliseconds(OneShotSocket::TIMEOUT_MS)};
    return true;
}

void UlvasMountProxy::_confirm_moves()
{
    for (const MotionGuard::Axis axis : MotionGuard::AXES) {
        std::optional<UnconfirmedMove> &unconfirmed = m_unconfirmed[size_t(axis)];
        if (!unconfirmed)
            continue;
        const ReadyConnections::Delivery delivery = m_ready.delivery(unconfirmed->number);
        const bool late = std::chrono::steady_clock::now() >= unconfirmed->give_up;
        if (delivery == ReadyConnections::Delivery::OnItsWay && !late)
            continue;
        const UnconfirmedMove move = *unconfirmed;
        unconfirmed.reset();
        if (delivery == ReadyConnections::Delivery::Acknowledged ||
            delivery == ReadyConnections::Delivery::Taken) {
            _report_send(QString(), _server_text());
            continue;
        }
        // Its connection died on the way (a firewall forgot it, say): a late arrival must not
        // follow what comes next, and the move goes again, afresh, while its button is held.
        m_ready.discard(move.number);
        if (move.target->state(axis) == MotionGuard::State::Moving)
            _send_to(*move.target, move.message, int(axis), true, NO_WAIT);
    }
}

bool UlvasMountProxy::_send_at_once(MotionTarget &target, const QByteArray &message,
                                    ReadyConnections::Channel channel, bool move)
{
    m_ready.reap_taken();
    const bool may_overtake =
        &target == motion.current() && m_keep_ready && !m_ready.taken(channel);
    const bool current = &target == motion.current() && m_keep_ready;
    const bool sent =
        (move && current && _send_move_unconfirmed(target, message, MotionGuard::Axis(channel))) ||
        _send_to(target, message, channel, move, NO_WAIT);
    if (sent && may_overtake)
        m_resends[size_t(channel)] = Resend{&target, message, move};
    else
        m_resends[size_t(channel)].reset();
    return sent;
}

bool UlvasMountProxy::_send_due_stops()
{
    MotionTarget *target = motion.current();
    if (!target || !m_keep_ready)
        return false;
    std::vector<AxisStop> due;
    for (const MotionGuard::Axis axis : MotionGuard::AXES) {
        const quint64 after = target->stop_after(axis);
        if (target->state(axis) == MotionGuard::State::StopPending && after != 0 &&
            m_ready.taken_through(after))
            due.push_back({target, axis});
    }
    if (due.empty())
        return false;
    _send_stops(due);
    return std::none_of(due.cbegin(), due.cend(), [](const AxisStop &stop) {
        return stop.target->state(stop.axis) == MotionGuard::State::StopPending;
    });
}

bool UlvasMountProxy::finish_stops(double seconds)
{
    const bool done = serve_until([this] { return !motion.stop_pending(); }, seconds);
    m_stop_retrier.close();
    return done;
}

bool UlvasMountProxy::serve_until(const std::function<bool()> &done, double seconds)
{
    using namespace std::chrono;
    const auto end =
        steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
    while (!done() && steady_clock::now() < end) {
        LinkWaits link = waits();
        const int left =
            int(qMax<qint64>(ceil<milliseconds>(end - steady_clock::now()).count(), 0));
        ::poll(link.polled.data(), link.polled.size(),
               link.timeout_ms < 0 ? left : qMin(link.timeout_ms, left));
        woke();
    }
    return done();
}

void UlvasMountProxy::keep_connections_ready(bool on)
{
    m_keep_ready = on;
    if (!on) {
        m_resends = {};
        m_unconfirmed = {};
        m_ready.close_all();
        return;
    }
    _resolve_server();
    waits();
}

bool UlvasMountProxy::_report_send(const QString &error, const QString &server)
{
    last_send_error = error;
    if (error.isEmpty())
        return true;
    print_console_line(QCoreApplication::translate("UlvasMountProxy", "INDI Socket hiba (%1): %2")
                           .arg(server, error));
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
                   stop_message(device_name, MotionGuard::Axis::NorthSouth),
                   stop_message(device_name, MotionGuard::Axis::WestEast));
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
        _send_stops({{target, axis}});
    // In effect from before the send: a crash halfway must still stop this axis. A stop of this
    // axis still waiting to be retried is dropped by this: it must never undo the new move.
    target->set_state(axis, MotionGuard::State::Moving);
    target->set_stop_after(axis, 0);
    m_stop_retrier.drop(*target, axis);
    _send_at_once(*target, _move_message(axis, on, off), int(axis), true);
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
    // north-south stop is written first, but none waits for another's acknowledgement: on a
    // lossy link that wait alone could cost a retransmission.
    _stop_axes({MotionGuard::AXES.cbegin(), MotionGuard::AXES.cend()});
}

void UlvasMountProxy::stop_axis(MotionGuard::Axis axis)
{
    _stop_axes({axis});
}

void UlvasMountProxy::_stop_axes(const std::vector<MotionGuard::Axis> &axes)
{
    const QString lookup_error = _resolve_server();
    std::vector<AxisStop> stops;
    for (const MotionGuard::Axis axis : axes) {
        for (MotionTarget *target = motion.newest(); target; target = target->older()) {
            if (target == motion.current() || target->state(axis) == MotionGuard::State::Moving)
                stops.push_back({target, axis});
        }
    }
    _send_stops(stops);
    for (size_t i = 0; i < axes.size() && !motion.armed(); ++i)
        _report_send(lookup_error, _server_text());
}

void UlvasMountProxy::abort_motion()
{
    send_indi_command(QString::fromUtf8(abort_message(device_name)));
}

bool UlvasMountProxy::toggle_tracking()
{
    tracking_active = !tracking_active;
    m_tracking_echoes.sent(tracking_active);
    _send_command(_switch_xml(TRACK_STATE, {{QStringLiteral("TRACK_ON"), tracking_active},
                                            {QStringLiteral("TRACK_OFF"), !tracking_active}}),
                  TRACKING_CHANNEL);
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
    _send_command(_switch_xml(SLEW_RATE, states), RATE_CHANNEL);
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
        print_console_line(
            QCoreApplication::translate("UlvasMountProxy", "Slew rate lekérdezési hiba: ") + error);
    print_console_line(QCoreApplication::translate(
        "UlvasMountProxy",
        "INDI nem válaszolt a Slew Rate-re, alapértelmezett értékek használata."));
    print_console_line(
        QCoreApplication::translate("UlvasMountProxy",
                                    "  (szerver: %1:%2, eszköz: '%3' - ellenőrizd, hogy az "
                                    "eszköz csatlakoztatva van-e az Ulvasban!)")
            .arg(indi_host, QString::number(indi_port), device_name));
    slew_rate_names = FALLBACK_NAMES;
    slew_rates = FALLBACK_LABELS;
    current_rate_idx = FALLBACK_INDEX;
    return {source, error};
}
