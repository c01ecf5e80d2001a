/*
 * Checks that select_devices returns the readable descriptors in the order they were passed, and
 * an empty list once the timeout passes. Fresh pipes are opened before each row and closed after
 * it. The rows name pipes by index, and the test turns the indexes into read ends before it
 * compares.
 */
#include "input/selectdevices.h"

#include <QElapsedTimer>
#include <QtTest>
#include <unistd.h>

// Pipes stand in for device nodes: readability is all select_devices looks at.
class SelectDevicesTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void returns_readable_in_given_order_data();
    void returns_readable_in_given_order();
    void timeout_gives_empty_list();

private:
    static constexpr int PIPES = 3;
    int m_pipes[PIPES][2];
};

void SelectDevicesTest::init()
{
    for (auto &p : m_pipes)
        QVERIFY(::pipe(p) == 0);
}

void SelectDevicesTest::cleanup()
{
    for (auto &p : m_pipes) {
        ::close(p[0]);
        // A writer the test already closed is marked -1; closing its old number again could hit a
        // descriptor opened since.
        if (p[1] >= 0)
            ::close(p[1]);
    }
}

void SelectDevicesTest::returns_readable_in_given_order_data()
{
    QTest::addColumn<QList<int>>("asked");   // pipe numbers, in the order passed
    QTest::addColumn<QList<int>>("written"); // pipes that get a byte
    QTest::addColumn<QList<int>>("closed");  // pipes whose writer goes away
    QTest::addColumn<QList<int>>("readable");

    QTest::newRow("one of three") << QList<int>{0, 1, 2} << QList<int>{1} << QList<int>{}
                                  << QList<int>{1};
    // Pipes 0 and 2 have data and the call asks for 2, 0, 1, so the answer is 2, 0.
    QTest::newRow("given order, not the order of writing")
        << QList<int>{2, 0, 1} << QList<int>{0, 2} << QList<int>{} << QList<int>{2, 0};
    // A pipe without a writer is at end of file, which counts as readable although no byte was
    // written.
    QTest::newRow("a writer that went away counts, so the read reports it")
        << QList<int>{0, 1, 2} << QList<int>{} << QList<int>{2} << QList<int>{2};
    QTest::newRow("only the devices asked about")
        << QList<int>{1} << QList<int>{0, 1} << QList<int>{} << QList<int>{1};
}

void SelectDevicesTest::returns_readable_in_given_order()
{
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, closed);
    QFETCH(QList<int>, readable);

    for (const int p : written)
        QCOMPARE(::write(m_pipes[p][1], "x", 1), ssize_t(1));
    for (const int p : closed) {
        ::close(m_pipes[p][1]);
        m_pipes[p][1] = -1;
    }
    QList<int> fds, expected;
    for (const int p : asked)
        fds.append(m_pipes[p][0]);
    for (const int p : readable)
        expected.append(m_pipes[p][0]);

    // The pipes are ready before the call, so the five seconds only limit a failing run.
    QCOMPARE(select_devices(fds, 5.0), expected);
}

void SelectDevicesTest::timeout_gives_empty_list()
{
    const QList<int> fds{m_pipes[0][0], m_pipes[1][0]};
    QElapsedTimer elapsed;
    elapsed.start();
    // Nothing was written and both writers are open, so only the timeout can end the call. It is
    // given in seconds: 0.05 is 50 ms, and the check for 45 leaves a little room for timer
    // rounding.
    QCOMPARE(select_devices(fds, 0.05), QList<int>{});
    QVERIFY2(elapsed.elapsed() >= 45, "returned before the timeout passed");
}

QTEST_GUILESS_MAIN(SelectDevicesTest)
#include "tst_selectdevices.moc"
