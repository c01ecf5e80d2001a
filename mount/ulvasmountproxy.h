#pragma once

#include "mount/commandechoes.h"
#include "mount/discovery/ratediscovery.h"
#include "mount/indi/switchstate.h"
#include "mount/link/linkwaits.h"
#include "mount/link/oneshotsocket.h"
#include "mount/link/readyconnections.h"
#include "mount/link/serveraddress.h"
#include "mount/reportedmountstate.h"
#include "mount/stop/motionguard.h"
#include "mount/stop/stopretrier.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <vector>

// Our commands to the telescope mount, and what they set: the target, the tracking flag and the
// slew-rate list with our place in it, the motion still to be stopped. What the mount itself
// reports is DeviceReport; its rate and tracking come in through the mailbox reported.
//
// One thread at a time: while a capture worker runs, only its thread touches the proxy; at other
// times only the thread that owns the controller. Two members are for any thread: reported (a
// mailbox) and motion's questions of what may still move (atomics, also read by crash handlers).
// Every command travels on a TCP connection of its own to the INDI server, closed after it; while
// control runs a few are opened ahead of need (ReadyConnections).
//
// No command waits for an earlier one: each goes out at once, a stop twice where connections are
// ready, since two copies are lost together far more seldom than one. The server may read it
// before an earlier message of its axis or property that it has not read yet, so it goes out
// again once the server has read that one (waits(), woke()): a stop then stays pending until it
// has, a move or setting is sent again unless a newer command replaced it. So the last the server
// reads is always our last command. Only the abort and commands of no known property wait.
class UlvasMountProxy final
{
public:
    explicit UlvasMountProxy(QString indi_host = QStringLiteral("127.0.0.1"),
                             qint64 indi_port = 7624,
                             QString device_name = QStringLiteral("Skywatcher Alt-Az"));

    QString indi_host;
    qint64 indi_port;
    QString device_name;
    bool tracking_active = false;
    QStringList slew_rate_names;
    QStringList slew_rates;
    int current_rate_idx = 0;
    // Why the last command could not be sent; empty once one went through.
    QString last_send_error;
    // What our commands have set moving, and the stops still to be delivered.
    MotionGuard motion;
    // What the mount reported while another thread sends our commands.
    ReportedMountState reported;

    // The stop of one axis of device, and its abort: for whoever sends them without a proxy.
    static QByteArray stop_message(const QString &device, MotionGuard::Axis axis);
    static QByteArray abort_message(const QString &device);

    bool send_indi_command(const QString &message);

    void move_north();
    void move_south();
    void move_east();
    void move_west();
    void stop();
    // The stop of one axis alone, where our motion on it may go on.
    void stop_axis(MotionGuard::Axis axis);
    // Switches the driver's abort On: it stops every motion and slew, and leaves tracking as it
    // is. For a stop that did not take.
    void abort_motion();
    bool toggle_tracking();
    std::optional<QString> set_slew_rate(int index);
    // The mount's rate and tracking state reported since the last call replace what our own
    // commands set. On the thread that sends.
    void follow_reports();
    // Also reads the mount's tracking state, when the server defines it.
    RateDiscovery fetch_slew_rates(double time_limit = 3.0);
    // While on, connections to the current server are kept open ahead of the commands that will
    // use them; off closes them all. On the thread that sends.
    void keep_connections_ready(bool on);
    // What the thread that sends waits on while nothing else is to be done, beside its own
    // descriptors; opens what the last commands used first, so that no command pays for the
    // next one's connection.
    LinkWaits waits();
    // Called after each such wait, whatever ended it: delivers the stops that are due. True when
    // it delivered one.
    bool woke();
    // Waits and delivers until no stop is pending or seconds have passed; true when none is.
    bool finish_stops(double seconds);
    // Waits as the thread that sends does between events, and calls woke() after each wait,
    // until done or seconds have passed; whether done.
    bool serve_until(const std::function<bool()> &done, double seconds);
    int ready_connections() const { return m_ready.count(); }

private:
    // Device name escaped and quoted as an XML attribute value.
    QString _dev() const;
    QString _switch_xml(const QString &property, const SwitchStates &states) const;
    QString _get_properties_xml() const;

    // One message on its way to target.
    struct Outgoing
    {
        Outgoing(MotionTarget &target, QByteArray message, ReadyConnections::Channel channel,
                 bool move = false, int stop = -1)
            : target(target), message(std::move(message)), channel(channel), move(move), stop(stop)
        {
        }
        MotionTarget &target;
        const QByteArray message;
        const ReadyConnections::Channel channel;
        const bool move;
        const int stop; // which stop this is a copy of; -1 for other commands
        OneShotSocket socket;
        bool on_ready_connection = false;
        bool acknowledged = false;
        QString error;
    };
    // The stop of one axis of one mount.
    struct AxisStop
    {
        MotionTarget *target;
        MotionGuard::Axis axis;
    };
    // A command that may have overtaken an earlier one of its channel, to be sent again once the
    // server has read that one.
    struct Resend
    {
        MotionTarget *target;
        QByteArray message;
        bool move;
    };
    // A move handed to the server whose acknowledgement is followed by woke() instead of waited
    // for, so that a lost packet of it never holds the release behind it.
    struct UnconfirmedMove
    {
        MotionTarget *target;
        QByteArray message;
        quint64 number; // as ReadyConnections numbered it
        std::chrono::steady_clock::time_point give_up;
    };
    // Channels of the commands whose order matters among themselves; the axes are 0 and 1.
    static constexpr ReadyConnections::Channel RATE_CHANNEL = 2;
    static constexpr ReadyConnections::Channel TRACKING_CHANNEL = 3;
    // Written without waiting for anything.
    static constexpr int NO_WAIT = -1;
    static constexpr int ACK_CHECK_MS = 2;

    void _send_motion(MotionGuard::Axis axis, const QString &on, const QString &off);
    const QByteArray &_move_message(MotionGuard::Axis axis, const QString &on, const QString &off);
    void _stop_axes(const std::vector<MotionGuard::Axis> &axes);
    // Each stop at once, a second copy of each where a connection is ready, and each left
    // pending that did not go through or may have overtaken a move of ours.
    void _send_stops(const std::vector<AxisStop> &stops);
    // Stops left pending only for a move that the server has now taken.
    bool _send_due_stops();
    // Commands sent again now that the server has read what they may have overtaken.
    void _send_due_resends();
    // Writes a move on a connection opened ahead without waiting for its acknowledgement; false
    // when it could not be written so.
    bool _send_move_unconfirmed(MotionTarget &target, const QByteArray &message,
                                MotionGuard::Axis axis);
    // Reports the moves acknowledged since, and sends again afresh those that were not in time.
    void _confirm_moves();
    bool _send_command(const QString &message, ReadyConnections::Channel channel);
    // Written at once; sent again by woke() when it may have overtaken an earlier message of its
    // channel.
    bool _send_at_once(MotionTarget &target, const QByteArray &message,
                       ReadyConnections::Channel channel, bool move);
    // One message on a connection of its own to target; reported on the console when it fails.
    bool _send_to(MotionTarget &target, const QByteArray &message,
                  ReadyConnections::Channel channel, bool move = false,
                  int wait_ms = OneShotSocket::TIMEOUT_MS);
    // Writes the message once the server has taken the earlier ones of its channel, waiting up to
    // wait_ms (then on a fresh connection), or at once (NO_WAIT).
    void _write(Outgoing &outgoing, int wait_ms);
    // On a connection that is established now; false when none is.
    bool _write_spare(Outgoing &outgoing);
    void _confirm(Outgoing &outgoing);
    // Waits until each stop has a copy the server acknowledged, or the send timeout has passed;
    // which stops went through.
    std::vector<bool> _confirm_stops(std::list<Outgoing> &copies, size_t count);
    void _keep_or_close(Outgoing &outgoing);
    bool _report_send(const QString &error, const QString &server);
    QString _server_text() const;
    // The server's address for this host and port, looked up at most once until a connection
    // fails; makes the mount it leads to the motion guard's current one (none when the lookup
    // fails). Empty on success.
    QString _resolve_server();
    RateDiscovery _use_fallback_rates(RateDiscovery::Source source, const QString &error);

    ServerAddress m_server;
    // Our own recent rate and tracking commands, so that their late reports are not news.
    CommandEchoes m_rate_echoes;
    CommandEchoes m_tracking_echoes;
    QString m_armed_device;
    // The device's move messages, by the element switched On.
    QHash<QString, QByteArray> m_move_messages;
    ReadyConnections m_ready;
    bool m_keep_ready = false;
    StopRetrier m_stop_retrier{motion};
    // By channel: the axes, the slew rate, tracking.
    std::array<std::optional<Resend>, 4> m_resends;
    std::array<std::optional<UnconfirmedMove>, 2> m_unconfirmed;
};
