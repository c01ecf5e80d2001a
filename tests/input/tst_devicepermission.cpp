#include "input/deviceidentity.h"
#include "input/evdevlibrary.h"
#include "input/mouselocator.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <grp.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t NOBODY = 65534;

// The worker probe, running as uid/gid 65534 without supplementary groups.
struct Probe
{
    pid_t pid = -1;
    int out = -1; // its standard output
};

Probe start_as_nobody(const QByteArray &mode, const QByteArray &argument,
                      const QByteArray &identity = QByteArray())
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const char *argv[] = {INPUT_WORKER_PROBE, mode.constData(), argument.constData(),
                          identity.isEmpty() ? nullptr : identity.constData(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            ::_exit(126);
        ::execv(argv[0], const_cast<char **>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    return {pid, out[0]};
}

// Waits for the probe to end; its signal entries.
QStringList collect(const Probe &probe)
{
    if (probe.pid < 0)
        return {"could not start the probe"};
    QByteArray output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(probe.out, buffer, sizeof buffer)) > 0)
        output.append(buffer, int(n));
    ::close(probe.out);
    int status = 0;
    ::waitpid(probe.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("probe failed with status %1").arg(status)};
    QStringList entries;
    for (const QByteArray &entry : output.split('\0'))
        if (!entry.isEmpty())
            entries.append(QString::fromUtf8(entry));
    return entries;
}

QStringList probe_as_nobody(const QByteArray &mode, const QByteArray &argument,
                            const QByteArray &identity = QByteArray())
{
    return collect(start_as_nobody(mode, argument, identity));
}

// Whether the process has node open, within a few seconds.
bool wait_opened_by(pid_t pid, const QString &node)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    return QTest::qWaitFor(
        [&] {
            for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System))
                if (fd.symLinkTarget() == node)
                    return true;
            return false;
        },
        5000);
}

} // namespace

// Device nodes are root-only; the workers run as an ordinary user without the input group.
class DevicePermissionTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(EvdevLibrary::load()); }
    void capture_refusal_is_reported();
    void capture_finds_the_mouse_beside_a_refused_node();
    void capture_takes_back_a_mouse_opened_to_it_late();
    void detection_reports_refusal_when_no_mouse_opened();
    void detection_skips_refused_nodes_when_a_mouse_opened();
};

void DevicePermissionTest::capture_refusal_is_reported()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    QCOMPARE(probe_as_nobody("capture", mouse.devnode().toLocal8Bit()),
             QStringList{"error:Nincs jogosultság az egér kezelésére!\nFuttasd a programot "
                         "sudo-val, vagy adj jogot az /dev/input/ eseményekhez!"});
}

// The saved node now holds a keyboard this user may not open; the mouse, which the user may
// open, came back under another number.
void DevicePermissionTest::capture_finds_the_mouse_beside_a_refused_node()
{
    VirtualDevice::Description description = VirtualDevice::mouse();
    description.phys = "usb-1/input0";
    VirtualDevice original, keyboard, mouse;
    QCOMPARE(original.create(description), 0);
    const QString saved = original.devnode();
    const std::optional<DeviceIdentity> identity = MouseLocator::identify(saved);
    QVERIFY(identity);
    original.destroy();
    QCOMPARE(keyboard.create(VirtualDevice::keyboard()), 0);
    QCOMPARE(keyboard.devnode(), saved);
    QCOMPARE(mouse.create(description), 0);
    QCOMPARE(::chmod(mouse.devnode().toLocal8Bit().constData(), 0644), 0);

    QCOMPARE(probe_as_nobody("capture", saved.toLocal8Bit(), identity->to_text().toLatin1()),
             QStringList{"relocated:" + mouse.devnode()});
}

// A mouse plugged in again gets a root-only node first, and udev opens it to the user a moment
// later: the waiting capture takes it then instead of giving up on it.
void DevicePermissionTest::capture_takes_back_a_mouse_opened_to_it_late()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    const QString before = mouse.devnode();
    QCOMPARE(::chmod(before.toLocal8Bit().constData(), 0644), 0);
    const Probe probe = start_as_nobody("capture", before.toLocal8Bit());
    QVERIFY(wait_opened_by(probe.pid, before));
    mouse.destroy();
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    QThread::msleep(300);
    QCOMPARE(::chmod(mouse.devnode().toLocal8Bit().constData(), 0644), 0);

    QStringList back{"direction:ÁLL (Stop)"};
    if (mouse.devnode() != before)
        back.prepend("relocated:" + mouse.devnode());
    QCOMPARE(collect(probe), QStringList{"direction:AZ EGÉR ELTŰNT, VÁROK RÁ…"} + back);
}

void DevicePermissionTest::detection_reports_refusal_when_no_mouse_opened()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    QCOMPARE(probe_as_nobody("detect", "2"),
             QStringList{
                 "error:Nincs jogosultság az /dev/input eszközök olvasására (futtasd sudo-val)!"});
}

void DevicePermissionTest::detection_skips_refused_nodes_when_a_mouse_opened()
{
    VirtualDevice refused, allowed;
    QCOMPARE(refused.create(VirtualDevice::mouse()), 0);
    QCOMPARE(allowed.create(VirtualDevice::mouse()), 0);
    QCOMPARE(::chmod(allowed.devnode().toLocal8Bit().constData(), 0644), 0);
    // Watching the one it could open, it waits for a press there until the time is up.
    QCOMPARE(probe_as_nobody("detect", "1"), QStringList{"timed_out"});
}

MIRVALO_UINPUT_TEST_MAIN(DevicePermissionTest)
#include "tst_devicepermission.moc"
