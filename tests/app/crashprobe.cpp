// Sets a mount moving west, then ends in the way the test asks for, with the crash stop
// installed as the program installs it. The test reads what its server received and how the
// probe ended. Environment: CRASHPROBE_PORT (the server, on 127.0.0.1), CRASHPROBE_WAY (overflow,
// null-write, abort, exit, closed-stdout), CRASHPROBE_THREAD (main, or capture: the capture worker
// holds a uinput mouse's left button and meets its end at the release).
#include "common/consoleline.h"
#include "control/mousecapturethread.h"
#include "input/evdevlibrary.h"
#include "mount/stop/crashstop.h"
#include "mount/ulvasmountproxy.h"
#include "virtualdevice.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <linux/input.h>
#include <unistd.h>

namespace {

constexpr int DID_NOT_END = 3;

volatile int sink_value = 0;

// Deep enough to run out of any stack; the buffer keeps each frame large and real.
__attribute__((noinline)) int overflow(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth < 0)
        return 0;
    return overflow(depth + 1) + frame[0];
}

void end_this_way(const QByteArray &way)
{
    if (way == "overflow") {
        sink_value = overflow(0);
    } else if (way == "null-write") {
        *static_cast<volatile int *>(nullptr) = 1;
    } else if (way == "abort") {
        std::abort();
    } else if (way == "exit") {
        std::exit(1);
    } else if (way == "closed-stdout") {
        int ends[2];
        if (::pipe(ends) == 0 && ::close(ends[0]) == 0 && ::dup2(ends[1], STDOUT_FILENO) >= 0)
            print_console_line(QStringLiteral("INDI Socket hiba (nowhere): nobody reads this"));
        std::exit(0);
    }
}

int end_on_capture_worker(UlvasMountProxy &proxy, const QByteArray &way)
{
    if (!EvdevLibrary::load())
        return DID_NOT_END;
    VirtualDevice mouse;
    if (mouse.create(VirtualDevice::mouse()) != 0)
        return DID_NOT_END;
    MouseCaptureThread worker(proxy, mouse.devnode());
    std::atomic<int> events{0};
    // The press moves west; the worker meets its end at the release.
    worker.clock = [&] {
        if (++events > 1)
            end_this_way(way);
        return 0.0;
    };
    worker.start();
    for (int tries = 0; tries < 300 && !mouse.grabbed(); ++tries)
        QThread::msleep(50);
    mouse.press(BTN_LEFT);
    QThread::msleep(500);
    mouse.release(BTN_LEFT);
    QThread::sleep(20);
    return DID_NOT_END;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray way = qgetenv("CRASHPROBE_WAY");
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"),
                          qEnvironmentVariableIntValue("CRASHPROBE_PORT"));
    install_crash_stop();
    if (qgetenv("CRASHPROBE_THREAD") == "capture")
        return end_on_capture_worker(proxy, way);
    proxy.move_west();
    end_this_way(way);
    return DID_NOT_END;
}
