#include "control/mousecapturethread.h"
#include "expectedmessages.h"
#include "input/evdevlibrary.h"
#include "messagesink.h"
#include "mount/ulvasmountproxy.h"
#include "opennodes.h"
#include "signalrecord.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int WAIT_MS = 5000;
// For events that must not come: anything written has long been delivered by then.
constexpr int SILENCE_MS = 300;

const QString WEST = "direction:NYUGAT / BALRA", EAST = "direction:KELET / JOBBRA",
              NORTH = "direction:ÉSZAK / FEL", STOP = "direction:ÁLL (Stop)",
              GONE = "direction:AZ EGÉR ELTŰNT, VÁROK RÁ…",
              PENDING = "direction:STOP ÚJRAKÜLDÉSE… MÉG MOZOGHAT!";

// A stop that may have overtaken the move before it is told pending until its copy behind that
// move is out (or the next press comes first), and told again once it is: the entries with such
// a rest as any other, each direction once until it changes.
QStringList settled(const QStringList &entries)
{
    QStringList kept;
    QString direction;
    for (const QString &entry : entries) {
        const QString shown = entry == PENDING ? STOP : entry;
        const bool is_direction = shown.startsWith(QLatin1String("direction:"));
        if (is_direction && shown == direction)
            continue;
        if (is_direction)
            direction = shown;
        kept.append(shown);
    }
    return kept;
}

QString evdev_error(int error)
{
    return "error:evdev hiba: " + QString::fromLocal8Bit(std::strerror(error));
}

// A second, ordinary reader of the same node, as the desktop would have one.
class OtherReader final
{
public:
    explicit OtherReader(const QString &node)
        : m_fd(::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~OtherReader() { ::close(m_fd); }
    OtherReader(const OtherReader &) = delete;
    OtherReader &operator=(const OtherReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Everything readable within wait_ms.
    int drain(int wait_ms)
    {
        int count = 0;
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, count == 0 ? wait_ms : 0) > 0) {
            input_event ev;
            if (::read(m_fd, &ev, sizeof ev) != sizeof ev)
                break;
            ++count;
        }
        return count;
    }

private:
    int m_fd;
};

// An INDI server that has stopped accepting: its one-slot queue is taken, so every connect
// waits out the client's timeout. Keeps the worker busy while the device's buffer overflows.
class StalledServer final
{
public:
    StalledServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_listen, 0);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_filled = ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), length) == 0;
    }
    ~StalledServer()
    {
        ::close(m_filler);
        ::close(m_listen);
    }
    StalledServer(const StalledServer &) = delete;
    StalledServer &operator=(const StalledServer &) = delete;

    bool ready() const { return m_filled; }
    quint16 port() const { return m_port; }

private:
    int m_listen = -1;
    int m_filler = -1;
    bool m_filled = false;
    quint16 m_port = 0;
};

} // namespace

// The capture worker on real kernel devices: a fresh virtual mouse per test, a listening socket
// in place of the INDI server.
class CaptureDeviceTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void grab_hides_events_from_other_readers_until_stop();
    void gestures_reach_server_in_order();
    void stop_while_idle_ends_quietly();
    void ending_while_moving_stops_mount_data();
    void ending_while_moving_stops_mount();
    void grab_held_elsewhere_is_reported();
    void release_lost_in_buffer_overflow_still_stops();

private:
    // Starts the worker and waits until a left press has gone through it, so the grab is held.
    void start_held_left(MouseCaptureThread &worker);
    // Everything the server received, checked to be complete by a marker sent last.
    expected::Messages received(int count);
    // Until the server has been told count changes (expected::changes).
    bool wait_for_changes(int count);

    std::unique_ptr<VirtualDevice> m_mouse;
    std::unique_ptr<MessageSink> m_sink;
    std::unique_ptr<UlvasMountProxy> m_proxy;
};

void CaptureDeviceTest::initTestCase()
{
    QVERIFY(EvdevLibrary::load());
}

void CaptureDeviceTest::init()
{
    m_mouse = std::make_unique<VirtualDevice>();
    QCOMPARE(m_mouse->create(VirtualDevice::mouse()), 0);
    m_sink = std::make_unique<MessageSink>();
    m_proxy = std::make_unique<UlvasMountProxy>(QStringLiteral("127.0.0.1"), m_sink->port());
    m_proxy->slew_rate_names = expected::RATE_NAMES;
    m_proxy->slew_rates = expected::RATE_LABELS;
    m_proxy->current_rate_idx = 1;
}

void CaptureDeviceTest::cleanup()
{
    m_proxy.reset();
    m_sink.reset();
    m_mouse.reset();
}

void CaptureDeviceTest::start_held_left(MouseCaptureThread &worker)
{
    const int before = open_count(m_mouse->devnode());
    worker.start();
    QVERIFY(wait_open_count(m_mouse->devnode(), before + 1));
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QCOMPARE(m_sink->wait_for_messages(1, WAIT_MS), expected::west());
}

bool CaptureDeviceTest::wait_for_changes(int count)
{
    return QTest::qWaitFor(
        [&] { return expected::changes(m_sink->wait_for_messages(0, 0)).size() >= count; },
        WAIT_MS);
}

expected::Messages CaptureDeviceTest::received(int count)
{
    // Each change arrives at least once; the marker goes behind every copy.
    m_proxy->send_indi_command(QString::fromUtf8(expected::marker().first()));
    expected::Messages messages;
    for (int n = count + 1; n <= 4 * count + 1; ++n) {
        messages = m_sink->wait_for_messages(n, WAIT_MS);
        if (messages.contains(expected::marker().first()))
            break;
    }
    messages.removeAll(expected::marker().first());
    return expected::changes(messages);
}

void CaptureDeviceTest::grab_hides_events_from_other_readers_until_stop()
{
    OtherReader other(m_mouse->devnode());
    QVERIFY(other.isOpen());
    MouseCaptureThread worker(*m_proxy, m_mouse->devnode());
    SignalRecord record(worker);
    start_held_left(worker);
    other.drain(0); // the press may have come before the grab

    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QVERIFY(wait_for_changes(3));
    QCOMPARE(other.drain(SILENCE_MS), 0);

    QVERIFY(worker.stop_thread());
    QCOMPARE(m_mouse->press(BTN_RIGHT), 0);
    QCOMPARE(other.drain(WAIT_MS), 2); // the press and its SYN_REPORT
    QCOMPARE(received(3), expected::changes(expected::west() + expected::stop()));
    QCOMPARE(settled(record.entries()), (QStringList{WEST, STOP}));
}

void CaptureDeviceTest::gestures_reach_server_in_order()
{
    MouseCaptureThread worker(*m_proxy, m_mouse->devnode());
    SignalRecord record(worker);
    start_held_left(worker);
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    // Second click right after the release: held, it moves north.
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(wait_for_changes(4));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QCOMPARE(m_mouse->press(BTN_RIGHT), 0);
    QCOMPARE(m_mouse->release(BTN_RIGHT), 0);
    QCOMPARE(m_mouse->press(BTN_MIDDLE), 0);
    QCOMPARE(m_mouse->release(BTN_MIDDLE), 0);
    QCOMPARE(m_mouse->wheel(1), 0);
    QCOMPARE(m_mouse->wheel(-1), 0);
    QVERIFY(wait_for_changes(10));
    QVERIFY(worker.stop_thread());

    using namespace expected;
    QCOMPARE(received(12), changes(west() + stop() + north() + stop() + east() + stop() +
                                   tracking(true) + rate(2) + rate(1)));
    QCOMPARE(settled(record.entries()),
             (QStringList{WEST, STOP, NORTH, STOP, EAST, STOP, "tracking:true", "rate:Find",
                          "rate:Centering"}));
}

void CaptureDeviceTest::stop_while_idle_ends_quietly()
{
    MouseCaptureThread worker(*m_proxy, m_mouse->devnode());
    SignalRecord record(worker);
    worker.start();
    QVERIFY(wait_open_count(m_mouse->devnode(), 1));
    QThread::msleep(300); // idle in its wait
    QVERIFY(worker.isRunning());
    QVERIFY2(worker.stop_thread(), "still running 2 s after the stop request");
    QCOMPARE(received(0), expected::Messages{});
    QCOMPARE(record.entries(), QStringList{});
}

void CaptureDeviceTest::ending_while_moving_stops_mount_data()
{
    QTest::addColumn<bool>("released");
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<QList<QStringList>>("signal_entries"); // any one of these

    // The stop sent on the way out has no direction signal: the window shows its own text.
    QTest::newRow("stop request while held sends a stop")
        << false << false << QList<QStringList>{{WEST}};
    QTest::newRow("stop request after the release sends nothing more")
        << true << false << QList<QStringList>{{WEST, STOP}};
    // On unplug the kernel releases held buttons, but a read that comes after the device has
    // gone gets ENODEV without them: either way exactly one stop must reach the server. Control
    // goes on, waiting for the mouse, until the stop request.
    QTest::newRow("unplug while held sends a stop and waits")
        << false << true << QList<QStringList>{{WEST, GONE}, {WEST, STOP, GONE}};
    QTest::newRow("unplug after the release sends nothing more and waits")
        << true << true << QList<QStringList>{{WEST, STOP, GONE}};
}

void CaptureDeviceTest::ending_while_moving_stops_mount()
{
    QFETCH(bool, released);
    QFETCH(bool, unplugged);
    QFETCH(QList<QStringList>, signal_entries);

    MouseCaptureThread worker(*m_proxy, m_mouse->devnode());
    SignalRecord record(worker);
    start_held_left(worker);
    if (released) {
        QCOMPARE(m_mouse->release(BTN_LEFT), 0);
        QVERIFY(wait_for_changes(3));
    }
    if (unplugged) {
        m_mouse->destroy();
        QTRY_VERIFY_WITH_TIMEOUT(record.entries().endsWith(GONE), WAIT_MS);
        QVERIFY(worker.isRunning());
    }
    QVERIFY(worker.stop_thread());

    QCOMPARE(received(3), expected::changes(expected::west() + expected::stop()));
    const QStringList entries = record.entries();
    QVERIFY2(signal_entries.contains(entries), qPrintable(entries.join(" | ")));
}

void CaptureDeviceTest::grab_held_elsewhere_is_reported()
{
    const int fd = ::open(m_mouse->devnode().toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::ioctl(fd, EVIOCGRAB, 1), 0);

    MouseCaptureThread worker(*m_proxy, m_mouse->devnode());
    SignalRecord record(worker);
    worker.start();
    QVERIFY2(worker.wait(WAIT_MS), "the worker did not end by itself");
    ::close(fd);
    QCOMPARE(record.entries(), QStringList{evdev_error(EBUSY)});
    QCOMPARE(received(0), expected::Messages{});
}

// The release is written while the worker waits on a stalled server, together with more motion
// than the kernel buffers for a reader: the kernel drops it and reports SYN_DROPPED, and
// libevdev's resync brings the release back.
void CaptureDeviceTest::release_lost_in_buffer_overflow_still_stops()
{
    StalledServer stalled;
    QVERIFY(stalled.ready());
    m_proxy->indi_port = stalled.port();
    MouseCaptureThread worker(*m_proxy, m_mouse->devnode());
    SignalRecord record(worker);
    worker.start();
    QVERIFY(wait_open_count(m_mouse->devnode(), 1));
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QThread::msleep(400); // the press is read; move_west now waits on the stalled server

    QCOMPARE(m_mouse->send(EV_KEY, BTN_LEFT, 0), 0);
    for (int i = 0; i < 400; ++i)
        QCOMPARE(m_mouse->send(EV_REL, REL_X, i % 2 ? 1 : -1), 0);
    QCOMPARE(m_mouse->sync(), 0);

    // The stalled server cannot take the stop either: the worker says it is being retried.
    const QStringList expected{WEST, "direction:" + MouseCaptureThread::stop_pending_text()};
    QTRY_COMPARE_WITH_TIMEOUT(record.entries(), expected, 10000);
    QVERIFY(m_proxy->motion.stop_pending());
    worker.stop_thread();
    QVERIFY(worker.wait(WAIT_MS));
    QCOMPARE(record.entries(), expected);
}

MIRVALO_UINPUT_TEST_MAIN(CaptureDeviceTest)
#include "tst_capturedevice.moc"
