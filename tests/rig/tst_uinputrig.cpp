/*
 * Creates devices with VirtualDevice, opens their event nodes with Reader and compares what
 * arrives, written out as text frames. Each test makes its own device and opens its readers before
 * sending, because an event node gives a reader only what happens after it was opened. Checks for
 * silence use the short wait and expected events the long one, which keeps the run quick without
 * making it fragile on a slow machine.
 */
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <libevdev/libevdev.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Generous: uinput delivers to readers within the write call.
constexpr int EVENT_WAIT_MS = 2000;
// For events that must not come; anything sent has long arrived by then.
constexpr int SilenceWaitMs = 200;

// One reader of an event node, opened as the code under test would open it.
class Reader
{
public:
    // A failure leaves m_dev null instead of being reported, so callers check dev() before they
    // call frame().
    explicit Reader(const QString &node)
    {
        // Without O_NONBLOCK the read inside libevdev would block, and the time limit in frame()
        // would never come into play.
        m_fd = open(node.toUtf8().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0 && libevdev_new_from_fd(m_fd, &m_dev) != 0)
            m_dev = nullptr;
    }
    ~Reader()
    {
        // libevdev_free accepts null and leaves the descriptor open, so the descriptor is closed
        // separately.
        libevdev_free(m_dev);
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would free the same libevdev handle and close the same descriptor twice.
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    libevdev *dev() const { return m_dev; }

    // The next frame as "EV_KEY BTN_LEFT 1" (events joined by ", "), "nothing"
    // when none comes within wait_ms, or the read error's description.
    QString frame(int wait_ms = EVENT_WAIT_MS)
    {
        QStringList events;
        input_event ev{};
        for (;;) {
            // -EAGAIN means that nothing is queued. Only then is there a wait and a single second
            // try, so wait_ms limits each gap between events and not the frame as a whole.
            int rc = libevdev_next_event(m_dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
            if (rc == -EAGAIN && wait(wait_ms))
                rc = libevdev_next_event(m_dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
            // Still nothing after the wait: events already collected are returned as they are,
            // even though no SYN_REPORT closed them.
            if (rc == -EAGAIN)
                return events.isEmpty() ? QStringLiteral("nothing") : events.join(", ");
            if (rc < 0)
                return QString::fromLocal8Bit(strerror(-rc));
            // The closing SYN_REPORT is used up but not listed, so a frame without events would
            // give an empty string, which differs from "nothing".
            if (ev.type == EV_SYN && ev.code == SYN_REPORT)
                return events.join(", ");
            events << QStringLiteral("%1 %2 %3")
                          .arg(libevdev_event_type_get_name(ev.type),
                               libevdev_event_code_get_name(ev.type, ev.code))
                          .arg(ev.value);
        }
    }

private:
    // poll also returns more than zero for a hangup or an error, so a vanished device ends the
    // wait at once and the next read brings the reason.
    bool wait(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    int m_fd = -1;
    libevdev *m_dev = nullptr;
};

} // namespace

// The macro specializes a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(VirtualDevice::Description)

// Proves the VM rig: uinput devices appear as real event nodes, events come
// back through libevdev, and an exclusive grab hides them from other readers.
class TestUinputRig final : public QObject
{
    Q_OBJECT

private slots:
    void device_appears_with_its_capabilities_data();
    void device_appears_with_its_capabilities();
    void events_are_read_back_data();
    void events_are_read_back();
    void grab_hides_events_from_other_readers();
    void destroy_ends_reads_with_no_device();
    void node_refuses_unprivileged_reader();
};

void TestUinputRig::device_appears_with_its_capabilities_data()
{
    QTest::addColumn<VirtualDevice::Description>("description");
    QTest::addColumn<bool>("has_left_button");
    QTest::newRow("mouse reports the left button") << VirtualDevice::mouse() << true;
    QTest::newRow("touchpad reports the left button") << VirtualDevice::touchpad() << true;
    QTest::newRow("keyboard has no left button") << VirtualDevice::keyboard() << false;
}

void TestUinputRig::device_appears_with_its_capabilities()
{
    QFETCH(VirtualDevice::Description, description);
    QFETCH(bool, has_left_button);

    VirtualDevice device;
    QCOMPARE(device.create(description), 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^/dev/input/event[0-9]+$"))
                 .match(device.devnode())
                 .hasMatch(),
             qPrintable(device.devnode()));

    Reader reader(device.devnode());
    QVERIFY(reader.dev());
    QCOMPARE(QString::fromUtf8(libevdev_get_name(reader.dev())), description.name);
    // The capabilities are read back from the opened node, so this checks what the kernel offers
    // and not what was asked for.
    for (const VirtualDevice::Capability &cap : description.capabilities)
        QVERIFY(libevdev_has_event_code(reader.dev(), cap.type, cap.code));
    // libevdev returns an int here, and QCOMPARE wants both sides to have the same type.
    QCOMPARE(bool(libevdev_has_event_code(reader.dev(), EV_KEY, BTN_LEFT)), has_left_button);
}

// The meaning of argument depends on action: a button code for press and release, signed steps for
// wheel, and for send the value given to both REL_X and REL_Y.
void TestUinputRig::events_are_read_back_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("argument");
    QTest::addColumn<QString>("frame");
    const QString press = QStringLiteral("press");
    QTest::newRow("left press") << press << BTN_LEFT << QStringLiteral("EV_KEY BTN_LEFT 1");
    QTest::newRow("middle press") << press << BTN_MIDDLE << QStringLiteral("EV_KEY BTN_MIDDLE 1");
    QTest::newRow("right release")
        << QStringLiteral("release") << BTN_RIGHT << QStringLiteral("EV_KEY BTN_RIGHT 0");
    QTest::newRow("wheel up") << QStringLiteral("wheel") << 1
                              << QStringLiteral("EV_REL REL_WHEEL 1");
    QTest::newRow("wheel down") << QStringLiteral("wheel") << -1
                                << QStringLiteral("EV_REL REL_WHEEL -1");
    QTest::newRow("raw events ended by sync")
        << QStringLiteral("send") << 5 << QStringLiteral("EV_REL REL_X 5, EV_REL REL_Y 5");
}

void TestUinputRig::events_are_read_back()
{
    QFETCH(QString, action);
    QFETCH(int, argument);
    QFETCH(QString, frame);

    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    Reader reader(mouse.devnode());
    QVERIFY(reader.dev());

    if (action == QLatin1String("press")) {
        QCOMPARE(mouse.press(argument), 0);
    } else if (action == QLatin1String("release")) {
        // The kernel drops a release of a button that is not down.
        QCOMPARE(mouse.press(argument), 0);
        // Reading the press here takes it out of the queue, so the comparison at the end sees only
        // the release.
        QCOMPARE(reader.frame(),
                 QStringLiteral("EV_KEY %1 1").arg(libevdev_event_code_get_name(EV_KEY, argument)));
        QCOMPARE(mouse.release(argument), 0);
    } else if (action == QLatin1String("wheel")) {
        QCOMPARE(mouse.wheel(argument), 0);
    } else {
        QCOMPARE(mouse.send(EV_REL, REL_X, argument), 0);
        QCOMPARE(mouse.send(EV_REL, REL_Y, argument), 0);
        // Readers get whole frames only.
        QCOMPARE(reader.frame(SilenceWaitMs), QStringLiteral("nothing"));
        QCOMPARE(mouse.sync(), 0);
    }

    QCOMPARE(reader.frame(), frame);
    // A second read must find nothing, which catches repeated or stray events after the expected
    // frame.
    QCOMPARE(reader.frame(SilenceWaitMs), QStringLiteral("nothing"));
}

void TestUinputRig::grab_hides_events_from_other_readers()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    Reader grabber(mouse.devnode());
    Reader other(mouse.devnode());
    QVERIFY(grabber.dev() && other.dev());

    QCOMPARE(libevdev_grab(grabber.dev(), LIBEVDEV_GRAB), 0);
    QCOMPARE(mouse.press(BTN_LEFT), 0);
    QCOMPARE(grabber.frame(), QStringLiteral("EV_KEY BTN_LEFT 1"));
    QCOMPARE(other.frame(SilenceWaitMs), QStringLiteral("nothing"));

    // The grab is lifted between press and release, so the other reader gets a release whose press
    // it never saw.
    QCOMPARE(libevdev_grab(grabber.dev(), LIBEVDEV_UNGRAB), 0);
    QCOMPARE(mouse.release(BTN_LEFT), 0);
    QCOMPARE(grabber.frame(), QStringLiteral("EV_KEY BTN_LEFT 0"));
    QCOMPARE(other.frame(), QStringLiteral("EV_KEY BTN_LEFT 0"));
}

void TestUinputRig::destroy_ends_reads_with_no_device()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    // Kept now because devnode() is empty once the device is destroyed.
    const QString node = mouse.devnode();
    Reader reader(node);
    QVERIFY(reader.dev());

    mouse.destroy();
    QVERIFY(mouse.devnode().isEmpty());
    QCOMPARE(reader.frame(), QString::fromLocal8Bit(strerror(ENODEV)));
    QVERIFY(!QFile::exists(node));
}

void TestUinputRig::node_refuses_unprivileged_reader()
{
    if (geteuid() != 0)
        QSKIP("needs root to create the device and then drop to an ordinary user");
    const passwd *nobody = getpwnam("nobody");
    QVERIFY(nobody);
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    const QByteArray node = mouse.devnode().toUtf8();

    // A process that gives up root with setuid cannot take it back, so a child does it and the
    // test process stays root to remove the device.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The order matters: groups can be changed only while still root, so setuid comes last.
        // Clearing the extra groups keeps an inherited one from opening the node.
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0)
            _exit(100);
        const int fd = open(node.constData(), O_RDONLY);
        // The exit status carries the result: 0 if the open worked, otherwise errno. _exit skips
        // the exit handlers and buffers inherited from the test process.
        _exit(fd < 0 ? errno : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit, so this is checked first.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), EACCES);
}

MIRVALO_UINPUT_TEST_MAIN(TestUinputRig)
#include "tst_uinputrig.moc"
