// The crash and exit paths stop the mount whichever thread meets its end, a stack overflow
// included, and a closed stdout does not end the program. A probe sets a mount moving west and
// ends as each row says; its server must then hold the west-east stop. The capture worker's rows
// need a uinput mouse and are skipped without one (they run in the VM).
#include "childprocess.h"
#include "expectedmessages.h"
#include "messagesink.h"
#include "virtualdevice.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// A wait status: killed by a signal, or an exit code.
int killed_by(int signal_number)
{
    return signal_number;
}
int exited_with(int code)
{
    return 0x100 * code;
}

} // namespace

class CrashStopTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The crash rows must not leave core files behind.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
    }
    void every_end_stops_the_mount_data();
    void every_end_stops_the_mount();
};

void CrashStopTest::every_end_stops_the_mount_data()
{
    QTest::addColumn<QString>("thread");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("status");

    for (const QString &thread : {QStringLiteral("main"), QStringLiteral("capture")}) {
        const QByteArray on = " on the " + thread.toUtf8() + " thread";
        QTest::newRow("stack overflow" + on) << thread << "overflow" << killed_by(SIGSEGV);
        QTest::newRow("null write" + on) << thread << "null-write" << killed_by(SIGSEGV);
        QTest::newRow("abort()" + on) << thread << "abort" << killed_by(SIGABRT);
        QTest::newRow("exit(1)" + on) << thread << "exit" << exited_with(1);
    }
    QTest::newRow("console line to a closed stdout, then exit(0)")
        << "main"
        << "closed-stdout" << exited_with(0);
}

void CrashStopTest::every_end_stops_the_mount()
{
    QFETCH(QString, thread);
    QFETCH(QString, way);
    QFETCH(int, status);
    if (thread == QLatin1String("capture") && VirtualDevice::uinput_access() < 0)
        QSKIP("needs uinput (runs in the VM)");

    MessageSink sink;
    QTemporaryDir folder;
    ChildProcess probe;
    QVERIFY(probe.start(QStringLiteral(CRASH_PROBE), folder.path(),
                        {{QStringLiteral("CRASHPROBE_PORT"), QString::number(sink.port())},
                         {QStringLiteral("CRASHPROBE_WAY"), way},
                         {QStringLiteral("CRASHPROBE_THREAD"), thread}}));
    const int ended = probe.wait(60000);
    QVERIFY2(ended == status, qPrintable(ChildProcess::describe(ended)));
    QCOMPARE(sink.wait_for_messages(2),
             expected::west() + expected::Messages{expected::stop().at(1)});
}

QTEST_GUILESS_MAIN(CrashStopTest)
#include "tst_crashstop.moc"
