/*
 * Arms LastResortAbort with messages for a local sink, runs the last-resort stop twice and
 * compares what arrived. The armed message belongs to the process, not to an object, so each row
 * counts on the one before having left nothing armed, which the closing check confirms.
 */
#include "messagesink.h"
#include "mount/link/serveraddress.h"
#include "mount/stop/lastresortabort.h"
#include "mount/stop/motionguard.h"

#include <QtTest>

// What the exit and crash handlers send for a focuser: the abort armed last, once, or nothing.
class LastResortAbortTest final : public QObject
{
    Q_OBJECT

private slots:
    void sends_the_newest_abort_once_data()
    {
        QTest::addColumn<QList<QByteArray>>("armed");
        QTest::addColumn<bool>("disarmed");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("armed: sent once")
            << QList<QByteArray>{"<abort a/>"} << false << QList<QByteArray>{"<abort a/>"};
        QTest::newRow("armed again: the newest") << QList<QByteArray>{"<abort a/>", "<abort b/>"}
                                                 << false << QList<QByteArray>{"<abort b/>"};
        QTest::newRow("disarmed: nothing")
            << QList<QByteArray>{"<abort a/>"} << true << QList<QByteArray>{};
        // One byte over the limit: the refused message must still clear the earlier one, or an
        // outdated abort would go out.
        QTest::newRow("too long to keep: nothing, not an older one")
            << QList<QByteArray>{"<abort a/>", QByteArray(LastResortAbort::MAX_MESSAGE + 1, 'x')}
            << false << QList<QByteArray>{};
    }

    void sends_the_newest_abort_once()
    {
        QFETCH(QList<QByteArray>, armed);
        QFETCH(bool, disarmed);
        QFETCH(QList<QByteArray>, sent);
        MessageSink sink;
        ServerAddress server;
        // resolve returns an error text, empty on success.
        QCOMPARE(server.resolve(QStringLiteral("127.0.0.1"), sink.port()), QString());
        for (const QByteArray &message : armed)
            LastResortAbort::arm(server.address(), message);
        if (disarmed)
            LastResortAbort::disarm();
        // The way every exit and crash handler goes; no mount was armed in this process.
        MotionGuard::last_resort_stop();
        // The first call used up the message, so this one must add nothing.
        MotionGuard::last_resort_stop();
        // Gives a wrongly repeated message time to arrive before the comparison.
        QTest::qWait(300);
        QCOMPARE(sink.take_messages(), sent);
        QVERIFY(!LastResortAbort::armed());
    }
};

QTEST_GUILESS_MAIN(LastResortAbortTest)
#include "tst_lastresortabort.moc"
