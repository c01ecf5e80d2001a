// The claimed mouse kept in the state folder: what is written reads back, and what no run of ours
// wrote (a damaged or huge file) counts as no mouse.
#include "headless/mousememory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each test works in its own temporary folder, so nothing saved by one is seen by another.
class MouseMemoryTest final : public QObject
{
    Q_OBJECT

private slots:
    void saved_reads_back_data();
    void saved_reads_back();
    void foreign_files_hold_no_mouse_data();
    void foreign_files_hold_no_mouse();
    void forget();
};

void MouseMemoryTest::saved_reads_back_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("identity"); // as DeviceIdentity writes it; empty: none known
    QTest::newRow("with identity")
        << QStringLiteral("/dev/input/event5")
        << QStringLiteral("bus=0003 vendor=046d product=c077 phys=usb-0000:00:14.0-1/input0 "
                          "name=USB%20Optical%20Mouse");
    QTest::newRow("path only") << QStringLiteral("/dev/input/event12") << QString();
}

void MouseMemoryTest::saved_reads_back()
{
    QFETCH(QString, path);
    QFETCH(QString, identity);
    QTemporaryDir state;
    // The folder is made on the first save, as a fresh state folder is.
    const MouseMemory memory(state.filePath(QStringLiteral("new/mirvalo")));
    // A folder that does not exist yet means no mouse, not an error.
    QVERIFY(!memory.load());
    MouseMemory::Mouse mouse{path, DeviceIdentity::from_text(identity)};
    // Makes sure the row's text was really parsed; otherwise the identity row would quietly turn
    // into a second path-only one.
    QCOMPARE(bool(mouse.identity), !identity.isEmpty());
    QVERIFY(memory.save(mouse));
    const std::optional<MouseMemory::Mouse> loaded = memory.load();
    QVERIFY(loaded);
    QCOMPARE(loaded->path, path);
    QCOMPARE(bool(loaded->identity), bool(mouse.identity));
    if (mouse.identity)
        QCOMPARE(loaded->identity->to_text(), identity);
}

void MouseMemoryTest::foreign_files_hold_no_mouse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // Readable text, but without a path line.
    QTest::newRow("other text") << QByteArray("[Settings]\ndevice_name = x\n");
    // The key is right; the escape character in the value is what rules it out.
    QTest::newRow("control character in the path") << QByteArray("path=/dev/input/\x1b[2J\n");
    QTest::newRow("identity not ours") << QByteArray("id=whatever\n");
    // Opens with a valid path line, so only its size can rule it out: 23 bytes over the limit.
    QTest::newRow("too large") << QByteArray("path=/dev/input/event1\n") +
                                      QByteArray(MouseMemory::MAX_FILE_BYTES, '#');
}

void MouseMemoryTest::foreign_files_hold_no_mouse()
{
    QFETCH(QByteArray, content);
    QTemporaryDir state;
    // The folder itself exists here, so the test can put a file where load() will look.
    const MouseMemory memory(state.path());
    QFile file(memory.file_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the bytes; load() opens the file anew and would otherwise miss them.
    file.close();
    QVERIFY(!memory.load());
}

void MouseMemoryTest::forget()
{
    QTemporaryDir state;
    const MouseMemory memory(state.path());
    // Forgetting when nothing was saved counts as success.
    QVERIFY(memory.forget());
    QVERIFY(memory.save({QStringLiteral("/dev/input/event5"), std::nullopt}));
    QVERIFY(memory.load());
    QVERIFY(memory.forget());
    QVERIFY(!memory.load());
    // load() also returns nothing for a damaged file, so the file's absence is checked by itself.
    QVERIFY(!QFile::exists(memory.file_path()));
}

QTEST_GUILESS_MAIN(MouseMemoryTest)
#include "tst_mousememory.moc"
