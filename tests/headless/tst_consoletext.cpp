// What reaches the console from a server, a device or a file: one line of plain text, bounded.
#include "headless/consoletext.h"

#include <QtTest>

// Characters that could steer a terminal become one space each, and a line over the bound ends in
// "…" within that bound.
class ConsoleTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void plain_data();
    void plain();
    void long_lines_are_cut_data();
    void long_lines_are_cut();
};

void ConsoleTextTest::plain_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("Slew rate: Find")
                           << QStringLiteral("Slew rate: Find");
    QTest::newRow("Hungarian") << QStringLiteral("Követés: BEKAPCSOLVA")
                               << QStringLiteral("Követés: BEKAPCSOLVA");
    // Only the ESC is replaced; "[2J" stays as ordinary letters, since without ESC the terminal
    // just prints it.
    QTest::newRow("escape sequence") << QStringLiteral("a\x1b[2Jb") << QStringLiteral("a [2Jb");
    QTest::newRow("title change") << QStringLiteral("\x1b]0;x\x07y") << QStringLiteral(" ]0;x y");
    // Replacement is one for one, never merged: "\r\n" leaves two spaces.
    QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree")
                                 << QStringLiteral("one two  three");
    QTest::newRow("C1 control") << QStringLiteral("a\u009bb") << QStringLiteral("a b");
    QTest::newRow("bidi override") << QStringLiteral("abc\u202Edef") << QStringLiteral("abc def");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c");
    // The space at the end stays too: the result is not trimmed.
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a ");
    QTest::newRow("empty") << QString() << QString();
}

void ConsoleTextTest::plain()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(ConsoleText::plain(line), shown);
}

void ConsoleTextTest::long_lines_are_cut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kept"); // characters of line before the "…", -1 when not cut
    const int max = ConsoleText::MAX_LINE_CHARS;
    QTest::newRow("exactly the bound") << QString(max, QLatin1Char('x')) << -1;
    // With max + 1 characters, max - 1 are kept and the "…" brings the result to exactly max.
    QTest::newRow("one more") << QString(max + 1, QLatin1Char('x')) << max - 1;
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('x')) << max - 1;
    // A character outside the BMP across the cut is left out whole, never halved.
    const QString wide =
        QString(max - 2, QLatin1Char('x')) + QStringLiteral("\U0001F52D") + QStringLiteral("tail");
    // The emoji's two halves sit at indexes max - 2 and max - 1. Keeping max - 1 units would end
    // on the first half alone, so max - 2 are kept and the result is one shorter than the bound.
    QTest::newRow("pair across the cut") << wide << max - 2;
}

void ConsoleTextTest::long_lines_are_cut()
{
    QFETCH(QString, line);
    QFETCH(int, kept);
    const QString shown = ConsoleText::plain(line);
    QVERIFY(shown.size() <= ConsoleText::MAX_LINE_CHARS);
    if (kept < 0) {
        QCOMPARE(shown, line);
        return;
    }
    QCOMPARE(shown, line.left(kept) + QChar(0x2026));
    // The last unit is the "…", so size - 2 is the last one kept from the line.
    QVERIFY(!QChar(shown.at(shown.size() - 2)).isHighSurrogate());
}

QTEST_GUILESS_MAIN(ConsoleTextTest)
#include "tst_consoletext.moc"
