// The real mirvalo-headless with no display, against the real indiserver and telescope simulator:
// its options, the settings it reads and never writes, the server that comes later and is
// restarted, and what it says on the console. What needs a mouse runs in the VM
// (tst_vmheadless).
#include "headlessprocess.h"
#include "indiserverfixture.h"
#include "settings/config.h"
#include "settings/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

const QString DEVICE = QStringLiteral("Headless Scope");

// Gives empty bytes when the file cannot be opened.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder with its bytes: what a run must leave exactly as it was.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Looks at the folder's own entries, not into subfolders. Hidden files count, so a temporary
    // or lock file left behind shows up as an extra key and makes two snapshots differ.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(entry.fileName(), read_file(entry.filePath()));
    return files;
}

// The window's own writers: the settings exactly as it leaves them.
void write_settings(const QString &folder, const QString &device, const QString &focuser)
{
    // save_config() takes no folder, so the target has to be set before the first write and is
    // reset after the last one.
    set_config_folder(folder);
    QVERIFY(save_config(device, QStringLiteral("/dev/input/event7"),
                        QStringLiteral("bus=0003 vendor=046d product=c077 name=USB%20Mouse")));
    Preferences::shared().set_focuser_name(focuser);
    Preferences::shared().set_reversal(device, AxisReversal{false, true});
    QVERIFY(Preferences::shared().save().saved);
    set_config_folder(QString());
}

} // namespace

// Each test starts its own child and finds its way by console lines: the index of one match is
// usually where the next wait begins, which makes the order of events part of what is tested.
class HeadlessTest final : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void speaks_the_locale_data();
    void speaks_the_locale();
    void waits_for_the_server_and_follows_its_restart();
    void reads_settings_and_never_writes_them();
    void forgets_the_mouse();
    void console_lines_are_plain_and_bounded();
};

void HeadlessTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("output"); // on stdout for 0, on stderr for 2

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("--state-dir");
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0
                        << QStringLiteral("--forget-mouse");
    // The newline in the expected text pins the end of the line: anything printed after the
    // version number would fail the row.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("mirvalo-headless " MIRVALO_VERSION "\n");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--night")} << 2 << QStringLiteral("--settings-dir");
    QTest::newRow("positional") << QStringList{QStringLiteral("extra")} << 2
                                << QStringLiteral("extra");
    // 0 and 65536 are the nearest values outside the valid range 1 to 65535.
    QTest::newRow("port 0") << QStringList{QStringLiteral("--port"), QStringLiteral("0")} << 2
                            << QStringLiteral("--port");
    QTest::newRow("port 65536") << QStringList{QStringLiteral("--port=65536")} << 2
                                << QStringLiteral("65536");
    // Catches a parser that takes the leading digits and would accept 76.
    QTest::newRow("port not a number")
        << QStringList{QStringLiteral("--port=76x")} << 2 << QStringLiteral("76x");
    QTest::newRow("port missing") << QStringList{QStringLiteral("--port")} << 2
                                  << QStringLiteral("--state-dir");
    QTest::newRow("empty host") << QStringList{QStringLiteral("--host=")} << 2
                                << QStringLiteral("--host");
    QTest::newRow("empty state folder")
        << QStringList{QStringLiteral("--state-dir=")} << 2 << QStringLiteral("--state-dir");
    // "/tmp/x/.." is "/tmp" spelled otherwise, so comparing the two arguments as plain text would
    // miss that they name one folder.
    QTest::newRow("state in the settings folder")
        << QStringList{QStringLiteral("--settings-dir=/tmp/x/.."),
                       QStringLiteral("--state-dir=/tmp")}
        << 2 << QStringLiteral("--state-dir");
}

void HeadlessTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, output);
    HeadlessProcess program;
    QVERIFY(program.start(arguments));
    QVERIFY(program.wait_for_end());
    // Has to come before the exit code: after a crash that code holds the signal number, so a
    // death by signal 2 would pass for the expected exit code 2.
    QCOMPARE(program.killed_by(), 0);
    QCOMPARE(program.exit_code(), exit_code);
    // lines() drops the newlines; they are put back so that a row can match the end of a line.
    const QString out = program.lines().join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (exit_code == 0) {
        QVERIFY2(out.contains(output), qPrintable(out));
        QVERIFY(program.error_output().isEmpty());
    } else {
        // The error, then the usage, on standard error only.
        const QString errors = program.error_output();
        QVERIFY2(errors.contains(output), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("--settings-dir")), qPrintable(errors));
        // Stdout must stay empty on an error, so that a script reading it never takes the usage
        // for a result.
        QCOMPARE(program.lines(), QStringList());
    }
}

void HeadlessTest::speaks_the_locale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("help_line");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("Elfelejti a megjegyzett egeret");
    QTest::newRow("hu_HU") << QStringLiteral("hu_HU.UTF-8")
                           << QStringLiteral("Elfelejti a megjegyzett egeret");
    // A locale that is neither "C" nor Hungarian gets the English text.
    QTest::newRow("de_DE") << QStringLiteral("de_DE.UTF-8")
                           << QStringLiteral("Forgets the remembered mouse");
}

void HeadlessTest::speaks_the_locale()
{
    QFETCH(QString, locale);
    QFETCH(QString, help_line);
    HeadlessProcess program(locale);
    QVERIFY(program.start({QStringLiteral("--help")}));
    QVERIFY(program.wait_for_end());
    QVERIFY2(program.said(help_line), qPrintable(program.transcript()));
}

// The server is not there at first, comes later, goes away and comes back: each time the mount's
// definition is read anew, without restarting the program.
void HeadlessTest::waits_for_the_server_and_follows_its_restart()
{
    // Started once and stopped again so that the port is settled while nothing listens on it: the
    // program can be given the right port before the server is there.
    IndiServerFixture server(DEVICE);
    QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    server.stop();
    QTemporaryDir settings;
    QTemporaryDir state;
    write_settings(settings.path(), DEVICE, QString());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());

    // English here, so the texts below are the English ones; tests that keep the default locale
    // "C" wait for Hungarian.
    HeadlessProcess program(QStringLiteral("en_US.UTF-8"));
    QVERIFY(program.start({QStringLiteral("--settings-dir"), settings.path(),
                           QStringLiteral("--state-dir"), state.path(), QStringLiteral("--port"),
                           QString::number(server.port())}));
    // From here on line moves forward with each match. The same "not reachable" text is awaited
    // again later, and a search from 0 would find this first one.
    int line = program.wait_for_line(QStringLiteral("INDI server not reachable (%1)").arg(address));
    QVERIFY2(line >= 0, qPrintable(program.transcript()));

    failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    line = program.wait_for_line(QStringLiteral("Mount '%1' is there: slew rates: Guide, "
                                                "Centering, Find, Max; now: Find")
                                     .arg(DEVICE),
                                 60000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    // Searched from the first line, so this only asks that the message came, not whether it came
    // before the mount's line.
    QVERIFY(program.said(QStringLiteral("INDI server reachable (%1).").arg(address)));

    // Another client changes the rate: the console follows what the mount reports.
    server.set_property(QStringLiteral("TELESCOPE_SLEW_RATE.4x=On"));
    line = program.wait_for_line(QStringLiteral("Slew rate: Max (as the mount reports)."), 30000,
                                 line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));

    server.stop();
    // Starts at the slew rate line, past the message from before the server's first start, so only
    // a newly noticed loss of the connection can match.
    line = program.wait_for_line(QStringLiteral("INDI server not reachable (%1)").arg(address),
                                 60000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The restarted simulator is back at its own rate: read anew, not remembered.
    line = program.wait_for_line(QStringLiteral("Mount '%1' is there").arg(DEVICE), 60000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    // The last rate seen before the stop was Max, so a value kept from the old connection would
    // read "now: Max". The index is valid because line >= 0 was checked just above.
    QVERIFY2(program.lines().at(line).contains(QStringLiteral("now: Find")),
             qPrintable(program.transcript()));

    QVERIFY(program.signal(SIGTERM));
    // The exit status is settled only after the end, and this wait also collects the last output,
    // which the "Control ended." check needs.
    QVERIFY(program.wait_for_end());
    // Ends as the window does: by the signal's own default action, after the stops.
    QCOMPARE(program.killed_by(), SIGTERM);
    QVERIFY2(program.said(QStringLiteral("Control ended.")), qPrintable(program.transcript()));
}

// config.ini and the preferences as the window writes them: the mount's name and the focuser are
// taken from there, SIGHUP reads them again, and not one byte or file in that folder changes.
void HeadlessTest::reads_settings_and_never_writes_them()
{
    IndiServerFixture server(DEVICE);
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTemporaryDir settings;
    QTemporaryDir state;
    write_settings(settings.path(), DEVICE, QStringLiteral("Fókusz Egy"));
    // Taken after the test's own writes and before the program starts, so any difference later is
    // the program's doing.
    const QMap<QString, QByteArray> before = snapshot(settings.path());
    // Without these two checks an empty snapshot would equal another empty one and the test would
    // prove nothing.
    QVERIFY(before.contains(QStringLiteral("config.ini")));
    QVERIFY(before.contains(QStringLiteral("mirvalo-preferences.json")));

    HeadlessProcess program;
    QVERIFY(program.start({QStringLiteral("--settings-dir"), settings.path(),
                           QStringLiteral("--state-dir"), state.path(), QStringLiteral("--port"),
                           QString::number(server.port())}));
    int line =
        program.wait_for_line(QStringLiteral("mechanika '%1', fókuszáló 'Fókusz Egy'").arg(DEVICE));
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    line = program.wait_for_line(QStringLiteral("A(z) '%1' mechanika megvan").arg(DEVICE), 30000,
                                 line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    // Compared only once the mount is there: by then the program has read its settings and used
    // them against the server.
    QCOMPARE(snapshot(settings.path()), before);

    // Another mount's name, written by the window's writer, then SIGHUP.
    write_settings(settings.path(), QStringLiteral("Other Scope"), QStringLiteral("Fókusz Kettő"));
    // The test itself has just rewritten the files, so the old snapshot no longer fits and a new
    // baseline is needed.
    const QMap<QString, QByteArray> changed = snapshot(settings.path());
    // Both files are complete before the signal goes out, so the program cannot read a mix of old
    // and new. An unhandled SIGHUP would end the process, so the wait below also shows that it is
    // handled.
    QVERIFY(program.signal(SIGHUP));
    line = program.wait_for_line(
        QStringLiteral(
            "Beállítások újraolvasva: mechanika 'Other Scope', fókuszáló 'Fókusz Kettő'"),
        30000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    // The simulator still offers only DEVICE, so a program that really took over the new name has
    // to report that mount as missing.
    line = program.wait_for_line(QStringLiteral("A(z) 'Other Scope' mechanika nincs a szerveren"),
                                 30000, line);
    QVERIFY2(line >= 0, qPrintable(program.transcript()));

    QVERIFY(program.signal(SIGTERM));
    QVERIFY(program.wait_for_end());
    QCOMPARE(program.killed_by(), SIGTERM);
    // Compared after the end, so a write during shutdown would be noticed as well.
    QCOMPARE(snapshot(settings.path()), changed);
}

void HeadlessTest::forgets_the_mouse()
{
    QTemporaryDir settings;
    QTemporaryDir state;
    const QString memory = state.filePath(QStringLiteral("headless-mouse"));
    QFile file(memory);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written by hand in the form the program keeps: a path line and an id line, whose value
    // itself contains "=" signs. The close() below pushes the bytes to disk before the child looks
    // for them.
    file.write("path=/dev/input/event3\nid=bus=0003 vendor=046d product=c077 name=M\n");
    file.close();

    HeadlessProcess program;
    // No server is started in this test, so the messages about the mouse must come without one.
    QVERIFY(program.start({QStringLiteral("--settings-dir"), settings.path(),
                           QStringLiteral("--state-dir"), state.path(), QStringLiteral("--port"),
                           QStringLiteral("9"), QStringLiteral("--forget-mouse")}));
    QVERIFY2(program.wait_for_line(QStringLiteral("A megjegyzett egeret elfelejtettem")) >= 0,
             qPrintable(program.transcript()));
    QVERIFY(program.wait_for_line(QStringLiteral("Nincs megjegyzett egér")) >= 0);
    // Checked while the program still runs: the file has to go at once, not at exit.
    QVERIFY(!QFile::exists(memory));
    QVERIFY(program.signal(SIGINT));
    QVERIFY(program.wait_for_end());
    QCOMPARE(program.killed_by(), SIGINT);
}

// A device name with an escape sequence, a bidirectional override and a thousand letters: every
// line stays one line of plain text, cut to its bound.
void HeadlessTest::console_lines_are_plain_and_bounded()
{
    QTemporaryDir settings;
    QTemporaryDir state;
    const QString hostile = QStringLiteral("\x1b[2J\x1b]0;owned\x07Scope\u202Eevil\r") +
                            QString(1000, QLatin1Char('A'));
    // The focuser's name carries an escape sequence too, so both names taken from the settings are
    // tried.
    write_settings(settings.path(), hostile, QStringLiteral("F\x1b[31m"));

    HeadlessProcess program;
    QVERIFY(program.start({QStringLiteral("--settings-dir"), settings.path(),
                           QStringLiteral("--state-dir"), state.path(), QStringLiteral("--port"),
                           QStringLiteral("9")}));
    // Once this line is out the program has got past its start and tried the server, so the lines
    // naming the mount have had their chance to appear.
    const int line = program.wait_for_line(QStringLiteral("INDI szerver nem elérhető"));
    QVERIFY2(line >= 0, qPrintable(program.transcript()));
    QVERIFY(program.signal(SIGTERM));
    QVERIFY(program.wait_for_end());
    // Fetched after the end, so the lines printed while shutting down are checked as well.
    const QStringList lines = program.lines();
    // Keeps the loop below from passing merely because there was little or nothing to check.
    QVERIFY(lines.size() >= 3);
    bool cut = false;
    for (const QString &text : lines) {
        QVERIFY2(text.size() <= 400, qPrintable(text.left(80)));
        // One line ending in "…" is enough; short lines have no reason to be cut.
        cut = cut || text.endsWith(QChar(0x2026));
        for (const QChar c : text) {
            // A failure names the character by its code, since it would be invisible in print: ESC
            // appears as "U+001b".
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f && c.unicode() != 0x202e,
                     qPrintable(QStringLiteral("U+%1 in: %2")
                                    .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                    .arg(text.left(80))));
        }
    }
    QVERIFY2(cut, "the start line with the long name was not cut");
    // The override turned into a space and was not dropped, which would have given "Scopeevil".
    QVERIFY(program.said(QStringLiteral("Scope evil")));
}

// The guiless main makes a QCoreApplication, which needs no display but still provides the event
// loop that HeadlessProcess pumps.
QTEST_GUILESS_MAIN(HeadlessTest)
#include "tst_headless.moc"
