#include "messagesink.h"
#include "mount/commandechoes.h"
#include "mount/ulvasmountproxy.h"

#include <QtTest>

// The mount reports our own rate and tracking commands back, sometimes after a newer one went
// out: such a late echo must not undo the newer command, while a change by another program
// must still count.
class CommandEchoesTest : public QObject
{
    Q_OBJECT

private slots:
    void tells_echoes_from_news_data();
    void tells_echoes_from_news();
    void quick_wheel_turn_keeps_its_steps();
};

void CommandEchoesTest::tells_echoes_from_news_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QList<bool>>("news");

    QTest::newRow("nothing sent: every report is news")
        << QList<int>{} << QList<int>{3} << QList<bool>{true};
    QTest::newRow("the echo of an older step is not news")
        << QList<int>{1, 2} << QList<int>{1} << QList<bool>{false};
    QTest::newRow("the echo of the last step agrees")
        << QList<int>{1, 2} << QList<int>{2} << QList<bool>{true};
    QTest::newRow("the older echo, then the last one")
        << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << QList<bool>{false, false, true};
    QTest::newRow("a value we never sent is another program's")
        << QList<int>{1, 2} << QList<int>{0} << QList<bool>{true};
    QTest::newRow("after another program's change our old steps are forgotten")
        << QList<int>{1, 2} << QList<int>{0, 1} << QList<bool>{true, true};
    QTest::newRow("tracking toggled twice quickly: the first echo is not news")
        << QList<int>{1, 0} << QList<int>{1, 0} << QList<bool>{false, true};
}

void CommandEchoesTest::tells_echoes_from_news()
{
    QFETCH(QList<int>, sent);
    QFETCH(QList<int>, reports);
    QFETCH(QList<bool>, news);

    CommandEchoes echoes;
    for (const int value : sent)
        echoes.sent(value);
    QList<bool> seen;
    for (const int value : reports)
        seen.append(echoes.is_news(value));
    QCOMPARE(seen, news);
}

// Two steps of the wheel, then the mount's report of the first: the next step goes on from the
// second.
void CommandEchoesTest::quick_wheel_turn_keeps_its_steps()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    proxy.slew_rate_names = QStringList{QStringLiteral("1x"), QStringLiteral("2x"),
                                        QStringLiteral("3x"), QStringLiteral("4x")};
    proxy.slew_rates = proxy.slew_rate_names;
    proxy.current_rate_idx = 0;
    proxy.set_slew_rate(1);
    proxy.set_slew_rate(2);
    proxy.reported.report_rate(1);
    proxy.follow_reports();
    QCOMPARE(proxy.current_rate_idx, 2);
    proxy.reported.report_rate(0); // then another program picks the first rate
    proxy.follow_reports();
    QCOMPARE(proxy.current_rate_idx, 0);
}

QTEST_GUILESS_MAIN(CommandEchoesTest)
#include "tst_commandechoes.moc"
