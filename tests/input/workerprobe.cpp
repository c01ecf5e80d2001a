// Runs one worker and writes the signals it emitted to stdout, each entry ended by a NUL byte.
// The permission test starts it under an unprivileged user.
//   input_workerprobe capture <device path> [<identity as text>]
//   input_workerprobe detect <timeout seconds>
#include "input/evdevlibrary.h"
#include "control/mousecapturethread.h"
#include "input/mousedetectthread.h"
#include "signalrecord.h"
#include "mount/ulvasmountproxy.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// A capture that did start is not what this probe is for: end it after a while.
constexpr int CAPTURE_LIMIT_MS = 3000;

int run(QThread &worker, SignalRecord &record)
{
    QObject::connect(&worker, &QThread::finished, qApp, &QCoreApplication::quit);
    worker.start();
    QCoreApplication::exec();
    worker.wait();
    for (const QString &entry : record.entries()) {
        const QByteArray bytes = entry.toUtf8();
        std::fwrite(bytes.constData(), 1, bytes.size() + 1, stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4 || !EvdevLibrary::load())
        return 2;
    if (args[1] == QLatin1String("capture")) {
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), 1);
        const std::optional<DeviceIdentity> identity =
            args.size() == 4 ? DeviceIdentity::from_text(args[3]) : std::nullopt;
        MouseCaptureThread worker(proxy, args[2], identity);
        SignalRecord record(worker);
        QTimer::singleShot(CAPTURE_LIMIT_MS, [&worker] { worker.stop_thread(); });
        return run(worker, record);
    }
    MouseDetectThread worker(args[2].toInt());
    SignalRecord record(worker);
    return run(worker, record);
}
