/*
 * Starts a real capture worker on paths that cannot work as an input device and checks that it
 * emits exactly one error text, emits no direction and ends by itself. Each data row pairs a path
 * with a library name, which tells errors of the node from errors of libevdev. The loaded library
 * is state shared by the tests here, so cleanup() loads the default one again after each row.
 */
#include "control/mousecapturethread.h"
#include "input/evdevlibrary.h"
#include "mount/ulvasmountproxy.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

// Starts that fail before any device is read: these need no input devices at all.
class CaptureStartTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reports_start_failure_data();
    void reports_start_failure();
    void library_can_be_unloaded_and_reloaded();

private:
    QTemporaryDir m_dir;
};

void CaptureStartTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile file(m_dir.filePath("not-a-device"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
}

void CaptureStartTest::cleanup()
{
    QVERIFY(EvdevLibrary::load());
}

void CaptureStartTest::reports_start_failure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("message");

    const QString libevdev = "libevdev.so.2";
    QTest::newRow("missing node")
        << m_dir.filePath("event42") << libevdev
        << "A kiválasztott egér nem található (/dev/input/event* hiba).\nEllenőrizd a "
           "csatlakozást!";
    // Same path and same message as the row above: a missing node is told before the missing
    // library matters.
    QTest::newRow("missing node, also without libevdev")
        << m_dir.filePath("event42") << "libmirvalo-absent.so"
        << "A kiválasztott egér nem található (/dev/input/event* hiba).\nEllenőrizd a "
           "csatlakozást!";
    QTest::newRow("a file that is no input device")
        << m_dir.filePath("not-a-device") << libevdev
        << "evdev hiba: " + QString::fromLocal8Bit(std::strerror(ENOTTY));
    // Same file as the row above; only the library differs, and the error changes from ENOTTY to
    // ENOSYS.
    QTest::newRow("libevdev not loaded")
        << m_dir.filePath("not-a-device") << "libmirvalo-absent.so"
        << "evdev hiba: " + QString::fromLocal8Bit(std::strerror(ENOSYS));
}

void CaptureStartTest::reports_start_failure()
{
    QFETCH(QString, path);
    QFETCH(QString, library);
    QFETCH(QString, message);

    // The result is not checked, since the rows with the absent library expect this load to fail.
    EvdevLibrary::load(library);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), 1);
    MouseCaptureThread worker(proxy, path);
    QSignalSpy errors(&worker, &MouseCaptureThread::error_signal);
    QSignalSpy directions(&worker, &MouseCaptureThread::direction_changed);

    worker.start();
    // The spies are read only after wait() has returned true, when the worker can emit nothing
    // more.
    QVERIFY2(worker.wait(2000), "the worker did not end by itself");
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.takeFirst().at(0).toString(), message);
    QCOMPARE(directions.count(), 0);
}

void CaptureStartTest::library_can_be_unloaded_and_reloaded()
{
    QVERIFY(!EvdevLibrary::load(QStringLiteral("libmirvalo-absent.so")));
    QVERIFY(!EvdevLibrary::loaded());
    QVERIFY(EvdevLibrary::load());
    QVERIFY(EvdevLibrary::loaded());
}

QTEST_GUILESS_MAIN(CaptureStartTest)
#include "tst_capturestart.moc"
