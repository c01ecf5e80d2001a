// Figures for the capture worker; not a test, nothing here passes or fails.
//  1. Cost from an input event handed to handle_event to the message received by a listening
//     socket, beside the floor: plain connect/send/close of the same bytes, in the same run.
//  2. Idle CPU of a running capture worker on a real (uinput) mouse over 10 s; needs
//     /dev/uinput, so run it in the VM: scripts/vm/run-in-vm.sh -- build/bench/input/bench_capture
#include "control/mousecapturethread.h"
#include "input/evdevdevice.h"
#include "input/evdevlibrary.h"
#include "loopbacksocket.h"
#include "messagesink.h"
#include "mount/ulvasmountproxy.h"
#include "virtualdevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <linux/input.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The first WARMUP rounds of measure() are sent like the rest but not recorded, so 2100 messages
// give 2000 samples.
constexpr int WARMUP = 100;
constexpr int SAMPLES = 2000;
constexpr int IDLE_SECONDS = 10;

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Needs at least one sample: with none, size() - 1 wraps round and back() has nothing to return.
// For 2000 samples p50 is index 999 and p99 index 1979, both rounded down.
void print_figures(const char *what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[size_t(q * (samples.size() - 1))]; };
    std::printf("%-44s p50 %8.1f us   p99 %8.1f us   max %8.1f us   (n=%zu)\n", what, at(0.50),
                at(0.99), samples.back(), samples.size());
}

// Times one step per sample: from just before send() until the sink has the message.
std::vector<double> measure(MessageSink &sink, const std::function<void(int)> &send)
{
    std::vector<double> samples;
    for (int i = 0; i < WARMUP + SAMPLES; ++i) {
        // Empties the sink first, so that the wait below can only be met by a message that arrives
        // from here on.
        sink.take_messages();
        const Clock::time_point start = Clock::now();
        send(i);
        // A message that never comes is not dropped from the figures: it ends the wait after 5 s
        // and shows up as a huge max.
        sink.wait_for_messages(1, 5000);
        const Clock::duration took = Clock::now() - start;
        if (i >= WARMUP)
            samples.push_back(micros(took));
    }
    sink.take_messages();
    return samples;
}

// Opens and closes a connection for each message, so the floor includes connection setup.
// MSG_NOSIGNAL makes a closed peer an error from send() instead of a SIGPIPE that would end the
// benchmark.
void posix_send(quint16 port, const QByteArray &bytes)
{
    const int fd = connect_loopback(port);
    if (fd >= 0)
        (void)!::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    ::close(fd);
}

void bench_event_to_message()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    proxy.slew_rate_names = QStringList{"1x", "2x", "3x", "4x"};
    proxy.slew_rates = QStringList{"Guide", "Centering", "Find", "Max"};
    // Starting at index 1 of four leaves room for a step either way, so the alternating wheel
    // events never run into an end of the list.
    proxy.current_rate_idx = 1;
    // Never started here: handle_event() is called directly, so the figures hold no thread wake-up
    // and no reading from a device.
    MouseCaptureThread worker(proxy, QStringLiteral("/dev/input/unused"));

    // Wheel up and down in turn: one slew-rate message per event.
    const std::vector<double> handled = measure(sink, [&](int i) {
        worker.handle_event(InputEvent{EV_REL, REL_WHEEL, i % 2 ? -1 : 1});
    });

    // The 2100 events before this came in up and down pairs, so the rate is back where it began
    // and one more step up gives a typical message to replay.
    worker.handle_event(InputEvent{EV_REL, REL_WHEEL, 1});
    const QByteArray bytes = sink.wait_for_messages(1, 5000).value(0);
    sink.take_messages();
    // The same sink and the same bytes as above, so the difference between the two rows is what
    // the worker and the proxy add.
    const std::vector<double> floor = measure(sink, [&](int) { posix_send(sink.port(), bytes); });

    std::printf("Event to message (%d-byte slew-rate message, loopback)\n", int(bytes.size()));
    print_figures("handle_event(REL_WHEEL) -> received", handled);
    print_figures("floor: connect/send/close -> received", floor);
}

// This clock adds up the CPU time of all threads in the process, which is why the main thread must
// do nothing while the worker is measured.
double process_cpu_ms()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Looks through the process's own open descriptors for one that links to the node, as the worker
// opens it on another thread. The node must be the device's real path, since the kernel reports
// that and not a symlink to it. QDir::System is needed for links to device files to be listed.
bool wait_opened(const QString &node)
{
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System))
            if (fd.symLinkTarget() == node)
                return true;
        QThread::msleep(5);
    }
    return false;
}

void bench_idle_cpu()
{
    // Negative values are errno codes with the sign turned, hence the strerror(-access) below.
    const int access = VirtualDevice::uinput_access();
    if (access < 0) {
        std::printf("Idle CPU: skipped, /dev/uinput is not available here (%s); run this "
                    "benchmark in the VM: scripts/vm/run-in-vm.sh -- <path>/bench_capture\n",
                    std::strerror(-access));
        return;
    }
    VirtualDevice mouse;
    if (mouse.create(VirtualDevice::mouse()) != 0) {
        std::printf("Idle CPU: skipped, could not create a uinput mouse\n");
        return;
    }
    UlvasMountProxy proxy;
    MouseCaptureThread worker(proxy, mouse.devnode());
    worker.start();
    // Waiting for the open keeps the thread's start and the opening of the device out of the idle
    // figures.
    if (!wait_opened(mouse.devnode())) {
        std::printf("Idle CPU: skipped, the worker did not open %s\n", qPrintable(mouse.devnode()));
        return;
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double cpu_before = process_cpu_ms();
    QThread::sleep(IDLE_SECONDS);
    const double cpu = process_cpu_ms() - cpu_before;
    // Both readings are taken before stop_thread(), so the cost of ending the worker is not
    // counted as idle.
    getrusage(RUSAGE_SELF, &after);
    worker.stop_thread();

    std::printf("Idle CPU of a running capture worker over %d s (whole process, main thread "
                "asleep)\n",
                IDLE_SECONDS);
    // Over 10 s one full core is 10000 ms, so dividing by 10 * 10.0 gives percent: 5 ms of CPU
    // time is 0.050 %.
    std::printf("  CPU time %.1f ms = %.3f %% of one core; %ld voluntary context switches "
                "(%.1f per second)\n",
                cpu, cpu / (IDLE_SECONDS * 10.0), after.ru_nvcsw - before.ru_nvcsw,
                double(after.ru_nvcsw - before.ru_nvcsw) / IDLE_SECONDS);
}

// From stop_thread() to the body having ended, for an idle worker: the eventfd wakes it at once.
void bench_stop_request()
{
    VirtualDevice mouse;
    if (VirtualDevice::uinput_access() < 0 || mouse.create(VirtualDevice::mouse()) != 0) {
        std::printf("Stop request: skipped, no uinput mouse here (run it in the VM)\n");
        return;
    }
    constexpr int STOPS = 50;
    std::vector<double> ended;
    UlvasMountProxy proxy;
    for (int i = 0; i < STOPS; ++i) {
        MouseCaptureThread worker(proxy, mouse.devnode());
        worker.start();
        if (!wait_opened(mouse.devnode())) {
            std::printf("Stop request: skipped, the worker did not open the mouse\n");
            return;
        }
        // The descriptor shows up as soon as the node is open; the pause lets the worker finish
        // setting up and settle into its idle wait before it is stopped.
        QThread::msleep(20);
        const Clock::time_point start = Clock::now();
        // The figure relies on stop_thread() returning only once the worker has ended.
        worker.stop_thread();
        ended.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(ended.begin(), ended.end());
    std::printf("Stop request -> idle worker ended, %d stops: p50 %.0f us, max %.0f us\n", STOPS,
                ended[ended.size() / 2], ended.back());

    // Part of every end: the kernel releasing the grab and the node.
    std::vector<double> released;
    // Opening and grabbing stay outside the timed span; only close() is measured. If either fails,
    // the floor line is left out, but the stop figures are already printed.
    for (int i = 0; i < STOPS; ++i) {
        EvdevDevice device;
        if (device.open(mouse.devnode()) != 0 || device.grab() != 0)
            return;
        const Clock::time_point start = Clock::now();
        device.close();
        released.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(released.begin(), released.end());
    std::printf("  of which floor: ungrab + close of a grabbed node: p50 %.0f us, max %.0f us\n",
                released[released.size() / 2], released.back());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Comes before the benchmarks because the library is loaded at run time, not linked in.
    if (!EvdevLibrary::load()) {
        std::printf("libevdev.so.2 could not be loaded\n");
        return 1;
    }
    // Goes first as it needs no uinput mouse; the two after it skip themselves where none can be
    // made.
    bench_event_to_message();
    bench_idle_cpu();
    bench_stop_request();
    return 0;
}
