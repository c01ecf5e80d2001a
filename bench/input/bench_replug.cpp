// Figures for the capture worker across unplugs; not a test, nothing here passes or fails.
//  1. The same mouse's node appearing -> grabbed again by the waiting worker, over 20 replugs.
//  2. Wake-ups of the waiting worker's thread over 10 s with nothing plugged in.
// Needs /dev/uinput, so run it in the VM: scripts/vm/run-in-vm.sh -- build/bench/input/bench_replug
#include "input/evdevlibrary.h"
#include "control/mousecapturethread.h"
#include "mount/ulvasmountproxy.h"
#include "virtualdevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int REPLUGS = 20;
constexpr int IDLE_SECONDS = 10;
// Limit in milliseconds for one call of wait_until(), not for a whole run.
constexpr int WAIT_MS = 5000;
// main() gives the worker this name and context_switches() finds its thread by it. Linux keeps
// only 15 characters of a thread's name, so a longer one would no longer match; this has 13.
const QString THREAD_NAME = QStringLiteral("bench-capture");

using Clock = std::chrono::steady_clock;

// What the worker last said, seen from its own thread the moment it says it.
struct DirectionWatch
{
    std::atomic<bool> waiting{false};
    // Counts the changes from waiting to not waiting, so a reader can tell a new grab from an
    // earlier one.
    std::atomic<int> taken_back{0};
    std::atomic<Clock::rep> taken_back_at{0};
};

// Polls every 200 us and returns false once WAIT_MS has passed. The condition is tested before the
// deadline, so one that already holds succeeds at once.
bool wait_until(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(WAIT_MS);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Voluntary and forced context switches of the thread with this name: each wake-up is one.
long context_switches(const QString &name)
{
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // The kernel ends comm with a newline, hence trimmed().
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.toLatin1())
            continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        long switches = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Matches both the voluntary and the nonvoluntary line, which are added up: 150 and 3
            // give 153.
            if (line.contains("ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
        return switches;
    }
    return -1;
}

void print_replugs(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // With 20 samples the p50 is the sorted element 10, the upper of the two middle ones. The list
    // must not be empty.
    std::printf("Node appears -> grabbed again, %zu replugs: p50 %.1f ms, max %.1f ms\n", ms.size(),
                ms[ms.size() / 2], ms.back());
}

void bench_replug(VirtualDevice &mouse, DirectionWatch &watch)
{
    std::vector<double> ms;
    for (int i = 0; i < REPLUGS; ++i) {
        mouse.destroy();
        // The unplug has to be seen first: the slot in main() counts a grab only when waiting was
        // set before it.
        if (!wait_until([&] { return watch.waiting.load(); }))
            return (void)std::printf("Replug: the worker did not notice the unplug\n");
        const int before = watch.taken_back;
        // Taken before create(), so the figure includes the making of the device.
        const Clock::time_point start = Clock::now();
        if (mouse.create(VirtualDevice::mouse()) != 0)
            return (void)std::printf("Replug: could not create the mouse again\n");
        if (!wait_until([&] { return watch.taken_back > before; }))
            return (void)std::printf("Replug: the worker did not take the mouse back\n");
        // The worker's own time stamp, so the polling step of wait_until() does not add to the
        // figure.
        const Clock::time_point taken(Clock::duration(watch.taken_back_at.load()));
        ms.push_back(std::chrono::duration<double, std::milli>(taken - start).count());
    }
    print_replugs(ms);
}

void bench_idle_wait(VirtualDevice &mouse, DirectionWatch &watch)
{
    mouse.destroy();
    if (!wait_until([&] { return watch.waiting.load(); }))
        return (void)std::printf("Idle wait: the worker did not notice the unplug\n");
    // Lets the worker finish handling the unplug, so that those switches are not counted as idle
    // wake-ups.
    QThread::msleep(100);
    const long before = context_switches(THREAD_NAME);
    QThread::sleep(IDLE_SECONDS);
    const long after = context_switches(THREAD_NAME);
    if (before < 0 || after < 0)
        return (void)std::printf("Idle wait: the worker's thread was not found\n");
    std::printf("Wake-ups of the worker waiting for its mouse over %d s, nothing plugged: %ld\n",
                IDLE_SECONDS, after - before);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int access = VirtualDevice::uinput_access();
    if (!EvdevLibrary::load() || access < 0) {
        std::printf("skipped: needs libevdev and /dev/uinput (run it in the VM)\n");
        return 0;
    }
    VirtualDevice mouse;
    if (mouse.create(VirtualDevice::mouse()) != 0)
        return 1;
    // No button is pressed, so no command is ever sent.
    UlvasMountProxy proxy;
    MouseCaptureThread worker(proxy, mouse.devnode());
    // Set before start(), since Qt names the system thread when it starts.
    worker.setObjectName(THREAD_NAME);
    DirectionWatch watch;
    QObject::connect(
        &worker, &MouseCaptureThread::direction_changed, &worker,
        [&watch](const QString &text) {
            const bool waiting = text == MouseCaptureThread::mouse_gone_text();
            // Texts that come before the first unplug are not counted, as waiting is still false
            // then.
            if (!waiting && watch.waiting) {
                // Stored before the count goes up: bench_replug() reads the stamp as soon as it
                // sees the new count.
                watch.taken_back_at = Clock::now().time_since_epoch().count();
                ++watch.taken_back;
            }
            watch.waiting = waiting;
        },
        Qt::DirectConnection);
    worker.start();
    // Time for the worker to take the mouse before the first unplug.
    QThread::msleep(200);
    bench_replug(mouse, watch);
    bench_idle_wait(mouse, watch);
    worker.stop_thread();
    return 0;
}
