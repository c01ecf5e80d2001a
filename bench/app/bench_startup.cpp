// Start-up to the window shown: a fresh process each run, from its start to the window's first
// paint, for the real window watching the live simulator, the same window with no port to watch,
// and an empty QMainWindow of the same fixed size. The watch must not add to it: it connects
// after the window shows, which the last line tells.
//   bench_startup [runs of each, default 20]
#include "app/ulvasproxygui.h"
#include "control/devicemonitor.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "modalanswerer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

qint64 now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Prints the time of the window's first paint and leaves the event loop once done() holds.
class FirstPaint final : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<bool()> done) : m_done(std::move(done))
    {
        window->installEventFilter(this);
        m_poll.setInterval(1);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (m_done())
                QCoreApplication::quit();
        });
    }
    qint64 painted_ns = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted_ns == 0) {
            painted_ns = now_ns();
            m_poll.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_done;
    QTimer m_poll;
};

// One run in this process ("empty", or "window" and a port or "none"): prints
// "painted_ns watch_connected_ns notices" (0: no watch).
int child(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool real = QByteArray(argv[2]) == "window";
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<ModalAnswerer> answerer;
    qint64 connected_ns = 0;
    std::function<bool()> done = [] { return true; };
    if (real) {
        EVDEV_AVAILABLE = EvdevLibrary::load();
        answerer = std::make_unique<ModalAnswerer>();
        auto gui = std::make_unique<UlvasProxyGUI>();
        // Before the event loop, where the window's watch reads the port; none: no watch.
        const bool watched = QByteArray(argv[3]) != "none";
        gui->txt_port->setText(watched ? QString::fromLatin1(argv[3]) : QString());
        const DeviceMonitor *view = gui->findChild<DeviceMonitor *>();
        done = [view, watched, &connected_ns] {
            if (!watched)
                return true;
            if (view->report().link == DeviceReport::Link::Connected && connected_ns == 0)
                connected_ns = now_ns();
            return connected_ns != 0;
        };
        window = std::move(gui);
    } else {
        window = std::make_unique<QMainWindow>();
        window->setFixedSize(480, 640);
    }
    FirstPaint paint(window.get(), done);
    window->show();
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("%lld %lld %d\n", static_cast<long long>(paint.painted_ns),
                static_cast<long long>(connected_ns), answerer ? int(answerer->boxes.size()) : 0);
    return paint.painted_ns == 0 ? 1 : 0;
}

struct Run
{
    double shown_ms = -1;
    double connected_ms = -1;
    int notices = 0;
};

Run spawn(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 start = now_ns();
    process.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return run;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        return run;
    run.shown_ms = double(fields[0].toLongLong() - start) / 1e6;
    if (fields[1].toLongLong() != 0)
        run.connected_ms = double(fields[1].toLongLong() - start) / 1e6;
    run.notices = fields[2].toInt();
    return run;
}

double median(std::vector<double> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    IndiServerFixture server;
    const QString error = server.start();
    if (!error.isEmpty()) {
        std::printf("no simulator: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir folder; // config.ini of the real window: none, the defaults
    std::vector<double> empty, unwatched, shown, connected;
    int failed = 0, notices = 0;
    for (int i = 0; i < runs; ++i) {
        const Run bare = spawn({QStringLiteral("empty")}, folder.path());
        const Run alone = spawn({QStringLiteral("window"), QStringLiteral("none")}, folder.path());
        const Run real =
            spawn({QStringLiteral("window"), QString::number(server.port())}, folder.path());
        failed += (bare.shown_ms < 0) + (alone.shown_ms < 0) + (real.shown_ms < 0);
        notices += real.notices;
        empty.push_back(bare.shown_ms);
        unwatched.push_back(alone.shown_ms);
        shown.push_back(real.shown_ms);
        connected.push_back(real.connected_ms);
    }
    std::printf("process start -> first paint, %d runs each (%d failed), offscreen:\n", runs,
                failed);
    std::printf("  empty fixed-size QMainWindow          p50 %8.1f ms\n", median(empty));
    std::printf("  the window, no port to watch          p50 %8.1f ms\n", median(unwatched));
    std::printf("  the window, watching the simulator    p50 %8.1f ms\n", median(shown));
    std::printf("  the window's watch connected          p50 %8.1f ms\n", median(connected));
    if (notices > 0)
        std::printf("  (%d start-up notices answered: their box comes before the window)\n",
                    notices);
    return 0;
}
