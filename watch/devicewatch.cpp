#include "watch/devicewatch.h"

#include "mount/indi/indinames.h"
#include "mount/indi/indistreamframer.h"
#include "mount/indi/indiwriter.h"
#include "mount/link/serveraddress.h"
#include "watch/devicestate.h"

#include "common/crashsignalstack.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// indiserver answers this itself, whatever devices it has.
QByteArray ping()
{
    return IndiWriter::ping_request(QStringLiteral("mirvalo")).toUtf8();
}

std::atomic<bool> process_exiting{false};
std::atomic<int> running_watches{0};

// exit() (which Qt calls when the display goes away) destroys Qt's statics while a watch may
// still use them: the watches leave first, within a wait slice.
void stop_watches_at_exit()
{
    process_exiting = true;
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(2 * DeviceWatch::WAIT_SLICE_MS);
    while (running_watches.load() > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Registered once the watch has made its first connection attempt, after the statics that
// attempt creates, so that it runs before they are destroyed. A function-local static made later
// on the watch's thread would be destroyed before this runs: the watch's code keeps none.
void stop_watches_before_statics()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(stop_watches_at_exit); });
}

struct RunningWatch
{
    RunningWatch() { ++running_watches; }
    ~RunningWatch() { --running_watches; }
};

} // namespace

DeviceWatch::DeviceWatch(QString host, qint64 port, QString device, QObject *parent)
    : QThread(parent), m_host(std::move(host)), m_port(port), m_device(std::move(device))
{
    qRegisterMetaType<DeviceReport>();
}

DeviceWatch::~DeviceWatch()
{
    stop();
    wait();
}

bool DeviceWatch::stopping() const
{
    return !m_running || process_exiting.load() || isInterruptionRequested();
}

void DeviceWatch::run()
{
    const CrashSignalStack crash_stack;
    const RunningWatch running;
    DeviceState state;
    int retry_ms = FIRST_RETRY_MS;
    while (!stopping()) {
        // A server that accepts and closes at once must not be hammered every second.
        if (watch_once(state))
            retry_ms = FIRST_RETRY_MS;
        if (stopping())
            break;
        state.forget_device();
        state.report.link = DeviceReport::Link::Lost;
        state.report.retry_seconds = retry_ms / 1000;
        publish(state.report);
        retry_ms = pause(retry_ms) ? FIRST_RETRY_MS : qMin(retry_ms * 2, LAST_RETRY_MS);
    }
}

bool DeviceWatch::watch_once(DeviceState &state)
{
    QTcpSocket socket;
    // Never more than one chunk waits in Qt's buffer; the framer bounds the rest.
    socket.setReadBufferSize(READ_CHUNK);
    if (!connect_socket(socket, state))
        return false;
    // The ping tells a server without the device, which says nothing about it, from a silent one.
    socket.write((IndiWriter::get_properties(m_device) +
                  IndiWriter::enable_blob(m_device, QStringLiteral("Never")))
                     .toUtf8() +
                 ping());
    state.report.link = DeviceReport::Link::Connected;
    state.report.link_error.clear();
    state.report.retry_seconds = 0;
    state.report.server_heard = false;
    publish(state.report);
    QElapsedTimer up;
    up.start();
    read_stream(socket, state);
    socket.abort();
    return state.report.device_known || up.elapsed() >= STAYED_UP_MS;
}

bool DeviceWatch::connect_socket(QTcpSocket &socket, DeviceState &state)
{
    ServerAddress address;
    const QString error = address.resolve(m_host, m_port, [this] { return stopping(); });
    if (!error.isEmpty()) {
        state.report.link_error = error;
        return false;
    }
    socket.connectToHost(QHostAddress(address.address().get()), quint16(m_port));
    stop_watches_before_statics();
    QElapsedTimer timer;
    timer.start();
    while (!stopping() && timer.elapsed() < CONNECT_TIMEOUT_MS) {
        if (socket.waitForConnected(WAIT_SLICE_MS))
            return true;
        if (socket.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    state.report.link_error = socket.state() == QAbstractSocket::UnconnectedState
                                  ? socket.errorString()
                                  : QStringLiteral("connection timed out");
    return false;
}

void DeviceWatch::read_stream(QTcpSocket &socket, DeviceState &state)
{
    IndiStreamFramer framer(m_device, DeviceState::properties());
    QElapsedTimer since_definition;
    since_definition.start();
    QElapsedTimer since_data;
    since_data.start();
    bool asked = false;
    while (!stopping() &&
           (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0)) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(WAIT_SLICE_MS)) {
            since_data.restart();
            asked = false;
            state.report.server_heard = true;
            QList<IndiVector> messages;
            const QString error = framer.feed(socket.read(READ_CHUNK), messages);
            for (const IndiVector &message : qAsConst(messages))
                if (state.apply(message))
                    since_definition.restart();
            if (!error.isEmpty()) {
                state.report.link_error = error;
                return;
            }
        } else if (!still_alive(socket, state, since_data.elapsed(), asked)) {
            state.report.link_error = QStringLiteral("the server stopped answering");
            return;
        }
        state.report.settled = since_definition.elapsed() >= SETTLE_MS;
        publish(state.report);
    }
    state.report.link_error = socket.errorString();
}

bool DeviceWatch::still_alive(QTcpSocket &socket, const DeviceState &state, qint64 silent_ms,
                              bool &asked)
{
    if (silent_ms >= PROBE_AFTER_MS + ANSWER_LIMIT_MS)
        return false;
    if (silent_ms >= PROBE_AFTER_MS && !asked) {
        socket.write(liveness_question(state));
        socket.flush();
        asked = true;
    }
    return true;
}

// A property of the device goes through its driver, so a hung driver goes unanswered too.
QByteArray DeviceWatch::liveness_question(const DeviceState &state) const
{
    if (!state.report.driver_connected.has_value())
        return ping();
    return IndiWriter::get_properties(m_device, IndiNames::CONNECTION).toUtf8();
}

bool DeviceWatch::pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!stopping() && timer.elapsed() < ms) {
        if (m_retry_now.exchange(false))
            return true;
        msleep(RETRY_SLICE_MS);
    }
    return false;
}

void DeviceWatch::publish(const DeviceReport &report)
{
    if (process_exiting.load() || (m_published_once && report == m_published))
        return;
    m_published = report;
    m_published_once = true;
    emit report_changed(report);
}
