/*
 * Checks how the settings file is read and written: the tests put bytes on disk, call
 * load_config() or save_config(), and compare the StoredSettings or the bytes that come out.
 * Table-driven tests come in pairs, where the _data method fills a table and its partner runs once
 * per row. init() and cleanup() wrap each run in its own temporary folder by changing the working
 * directory of the whole process, so runs share no files but could not go side by side in one
 * process. Loads that might hang go through load_within(), which stops waiting after a time limit.
 */
#include "settings/config.h"
#include "settings/inifile.h"

#include "filesizelimit.h"

#include <QtTest>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

// load_config() on another thread; nothing when it is still busy after ms.
std::optional<StoredSettings> load_within(int ms)
{
    // Both objects are shared with the thread, not borrowed from this stack frame: after a timeout
    // this function returns while the thread may still be loading, and it must have somewhere
    // valid to write.
    auto result = std::make_shared<std::optional<StoredSettings>>();
    auto done = std::make_shared<QSemaphore>();
    // Detached: a hang must fail the test, not block the whole run.
    std::thread([result, done] {
        *result = load_config();
        // Released only after the result is stored, so a successful tryAcquire() below means the
        // result can be read without a race.
        done->release();
    }).detach();
    if (!done->tryAcquire(1, ms))
        return std::nullopt;
    return *result;
}

} // namespace

// Each test runs in a fresh working directory, where config.ini lives.
class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loads_file_data();
    void loads_file();
    void missing_file_gives_defaults();
    void long_key_with_many_continuation_lines_loads();
    void unreadable_file_gives_defaults();
    void fifo_gives_defaults_without_blocking();
    void writes_exact_form_data();
    void writes_exact_form();
    void round_trips_data();
    void round_trips();
    void replaces_old_content_whole();
    void reports_unwritable_file();
    void full_disk_keeps_old_file();

private:
    void write_file(const QByteArray &bytes);
    QByteArray read_file();

    // Held by pointer so that each run can make a new folder and delete it at a chosen moment in
    // cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    // Where the process stood before init() moved it; cleanup() goes back there.
    QString m_previous_dir;
};

void TestConfig::init()
{
    m_previous_dir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    // CONFIG_FILE is used as a relative path in these tests, so changing the working directory is
    // what gives each run its own file.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestConfig::cleanup()
{
    // Leave the folder before deleting it, or the process would stand in a directory that no
    // longer exists.
    QDir::setCurrent(m_previous_dir);
    m_dir.reset();
}

// The file is closed, and so flushed, when the local QFile goes out of scope; a load that follows
// sees the complete bytes.
void TestConfig::write_file(const QByteArray &bytes)
{
    QFile file(CONFIG_FILE);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes, which fails any comparison with expected
// content.
QByteArray TestConfig::read_file()
{
    QFile file(CONFIG_FILE);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestConfig::loads_file_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mouse");
    // Expected wherever device_name ends up without a value; a missing mouse path is expected as
    // empty text instead.
    const QString def = QStringLiteral("Skywatcher Alt-Az");

    QTest::newRow("written form") << QByteArray("[Settings]\ndevice_name = EQ6\n"
                                                "external_mouse_path = /dev/input/event5\n\n")
                                  << "EQ6"
                                  << "/dev/input/event5";
    QTest::newRow("only device name gives no mouse")
        << QByteArray("[Settings]\ndevice_name = EQ6\n") << "EQ6"
        << "";
    QTest::newRow("upper-case keys and colon separator")
        << QByteArray("[Settings]\nDEVICE_NAME: EQ6\nExternal_Mouse_Path : /dev/input/event2\n")
        << "EQ6"
        << "/dev/input/event2";
    // Only the first separator of the line splits it: here the = after device_name, so the later :
    // and = stay in the value a:b=c.
    QTest::newRow("first = or : splits")
        << QByteArray("[Settings]\ndevice_name = a:b=c\n") << "a:b=c"
        << "";
    QTest::newRow("section names are case-sensitive")
        << QByteArray("[settings]\ndevice_name = EQ6\n") << def << "";
    QTest::newRow("blanks inside brackets belong to the name")
        << QByteArray("[ Settings ]\ndevice_name = EQ6\n") << def << "";
    QTest::newRow("text after the bracket is ignored")
        << QByteArray("[Settings] trailing\ndevice_name = EQ6\n") << "EQ6"
        << "";
    QTest::newRow("comment lines, hash and semicolon inside values")
        << QByteArray("# top\n[Settings]\n; note\n  # indented comment\n"
                      "device_name = EQ6 #1; best\n")
        << "EQ6 #1; best"
        << "";
    QTest::newRow("empty value gives empty text")
        << QByteArray("[Settings]\ndevice_name =\nexternal_mouse_path = \n") << ""
        << "";
    // The [DEFAULT] section gives way to [Settings]: device_name is EQ6, not D, while the mouse
    // path, absent from [Settings], comes from [DEFAULT].
    QTest::newRow("DEFAULT fills keys missing from Settings")
        << QByteArray("[DEFAULT]\nexternal_mouse_path = /dev/input/event9\ndevice_name = D\n"
                      "[Settings]\ndevice_name = EQ6\n")
        << "EQ6"
        << "/dev/input/event9";
    // [DEFAULT] only fills gaps in an existing [Settings]; without that section its values are not
    // used at all.
    QTest::newRow("DEFAULT alone gives defaults")
        << QByteArray("[DEFAULT]\ndevice_name = D\nexternal_mouse_path = /dev/input/event9\n")
        << def << "";
    QTest::newRow("empty file") << QByteArray() << def << "";
    QTest::newRow("only comments and blanks") << QByteArray("# a\n\n; b\n") << def << "";
    QTest::newRow("CRLF line ends") << QByteArray("[Settings]\r\ndevice_name = EQ6\r\n") << "EQ6"
                                    << "";
    QTest::newRow("percent signs are plain text")
        << QByteArray("[Settings]\ndevice_name = 100% %(x)s %%\n") << "100% %(x)s %%"
        << "";
    // The indent is dropped and the lines are joined with a line break. The next unindented line
    // ends the value.
    QTest::newRow("indented lines continue a value")
        << QByteArray("[Settings]\ndevice_name = first\n  second\nexternal_mouse_path = p\n")
        << "first\nsecond"
        << "p";
    // Damaged files: the readable lines still count.
    QTest::newRow("key before any section is skipped")
        << QByteArray("device_name = X\n[Settings]\nexternal_mouse_path = p\n") << def << "p";
    // Two kinds of damage: a line with no separator, and a line whose key is empty.
    QTest::newRow("garbage lines are skipped")
        << QByteArray("[Settings]\n<<<garbage>>>\ndevice_name = EQ6\n=novalue\n") << "EQ6"
        << "";
    QTest::newRow("repeated key takes the last value")
        << QByteArray("[Settings]\ndevice_name = A\ndevice_name = B\n") << "B"
        << "";
    QTest::newRow("repeated section merges")
        << QByteArray("[Settings]\ndevice_name = A\n[Other]\nx = 1\n[Settings]\n"
                      "external_mouse_path = p\n")
        << "A"
        << "p";
    // The bad line is dropped whole rather than repaired, so device_name falls back to the
    // default.
    QTest::newRow("line that is not UTF-8 is skipped, the other value kept")
        << QByteArray("[Settings]\ndevice_name = bad\xff\xfe\nexternal_mouse_path = p\n") << def
        << "p";
    QTest::newRow("UTF-8 value") << QByteArray("[Settings]\ndevice_name = T\xc3\xa1vcs\xc5\x91\n")
                                 << "Távcső"
                                 << "";
    // Larger files are no settings file of ours.
    const QByteArray head = "[Settings]\ndevice_name = EQ6\n#";
    // The head is 30 bytes and ends in #, so the x padding is one long comment line and the file
    // is exactly MAX_FILE_BYTES long. One more line break, in the last row, is enough to have it
    // refused.
    const QByteArray at_limit = head + QByteArray(IniFile::MAX_FILE_BYTES - head.size(), 'x');
    QTest::newRow("file at the size limit is read") << at_limit << "EQ6"
                                                    << "";
    QTest::newRow("file past the size limit gives defaults") << at_limit + "\n" << def << "";
}

void TestConfig::loads_file()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, device);
    QFETCH(QString, mouse);
    write_file(file);
    const StoredSettings settings = load_config();
    QCOMPARE(settings.device_name, device);
    QCOMPARE(settings.external_mouse_path, mouse);
}

// Looking the long key up again for every continuation line took minutes for
// this file; the bound only catches such a hang, the load itself takes a
// fraction of a second.
void TestConfig::long_key_with_many_continuation_lines_loads()
{
    const int size = IniFile::MAX_FILE_BYTES;
    // A quarter of the allowed size goes to a section name and a quarter to a key, to make each
    // lookup by name costly.
    QByteArray bytes = "[" + QByteArray(size / 4, 's') + "]\n[Settings]\ndevice_name = first\n" +
                       QByteArray(size / 4, 'k') + " = v\n";
    // Each continuation line takes 4 bytes, so the rest of the allowance is filled and rounding
    // down keeps the file within the limit. Past the limit the load would give defaults and the
    // test would prove nothing about speed.
    const int lines = (size - bytes.size()) / 4;
    for (int i = 0; i < lines; ++i)
        bytes += "  c\n";
    write_file(bytes);

    const std::optional<StoredSettings> settings = load_within(60000);
    QVERIFY2(settings, "load_config() still busy after a minute");
    // The long key comes after device_name, so its continuation lines must not leak into this
    // value.
    QCOMPARE(settings->device_name, QStringLiteral("first"));
}

void TestConfig::missing_file_gives_defaults()
{
    const StoredSettings settings = load_config();
    QCOMPARE(settings.device_name, QStringLiteral("Skywatcher Alt-Az"));
    QCOMPARE(settings.external_mouse_path, QString());
}

void TestConfig::unreadable_file_gives_defaults()
{
    QVERIFY(QDir().mkdir(CONFIG_FILE)); // a folder of that name cannot be read as a file
    QCOMPARE(load_config().device_name, QStringLiteral("Skywatcher Alt-Az"));
}

// Opening a FIFO for reading waits for a writer that never comes.
void TestConfig::fifo_gives_defaults_without_blocking()
{
    // Run through load_within() because a blocking open would otherwise stop the whole test
    // program, not just fail this test.
    QCOMPARE(::mkfifo(CONFIG_FILE, 0600), 0);
    const std::optional<StoredSettings> settings = load_within(10000);
    QVERIFY2(settings, "load_config() blocked on a FIFO");
    QCOMPARE(settings->device_name, QStringLiteral("Skywatcher Alt-Az"));
}

// The bytes are compared exactly: one blank on each side of =, kept even before an empty value,
// and an empty line at the end.
void TestConfig::writes_exact_form_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("both values") << "Skywatcher Alt-Az"
                                 << "/dev/input/event3"
                                 << QByteArray("[Settings]\ndevice_name = Skywatcher Alt-Az\n"
                                               "external_mouse_path = /dev/input/event3\n\n");
    QTest::newRow("empty mouse keeps the blank after =")
        << "EQ6"
        << "" << QByteArray("[Settings]\ndevice_name = EQ6\nexternal_mouse_path = \n\n");
    QTest::newRow("UTF-8 text") << "Távcső"
                                << ""
                                << QByteArray("[Settings]\ndevice_name = T\xc3\xa1vcs\xc5\x91\n"
                                              "external_mouse_path = \n\n");
}

void TestConfig::writes_exact_form()
{
    QFETCH(QString, device);
    QFETCH(QString, mouse);
    QFETCH(QByteArray, bytes);
    QVERIFY(save_config(device, mouse));
    QCOMPARE(read_file(), bytes);
}

// Values that could be mistaken for syntax must come back unchanged when saved and loaded again.
void TestConfig::round_trips_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mouse");
    QTest::newRow("ordinary") << "Skywatcher Alt-Az"
                              << "/dev/input/event3";
    QTest::newRow("percent signs") << "100% %(name)s %% %"
                                   << "/dev/input/by-id/50%mouse";
    QTest::newRow("separators and comment characters") << "a=b:c #d ;e"
                                                       << "";
    QTest::newRow("brackets") << "[Settings]"
                              << "[x]";
    // An empty device name that was saved must load as empty, not turn into the default name.
    QTest::newRow("empty values") << ""
                                  << "";
    // The second line has to be written indented. Unindented, it would be a line without a
    // separator, which the loader skips.
    QTest::newRow("line break inside a value") << "two\nlines"
                                               << "";
}

void TestConfig::round_trips()
{
    QFETCH(QString, device);
    QFETCH(QString, mouse);
    QVERIFY(save_config(device, mouse));
    const StoredSettings settings = load_config();
    QCOMPARE(settings.device_name, device);
    QCOMPARE(settings.external_mouse_path, mouse);
}

void TestConfig::replaces_old_content_whole()
{
    // The old file is longer than the new one and has a section of its own, so writing over it in
    // place without cutting it, or merging into it, would show.
    write_file("[Settings]\ndevice_name = old\n[Extra]\nkey = value\n"
               "# a long tail that must not survive ........................................\n");
    QVERIFY(save_config(QStringLiteral("new"), QStringLiteral("/dev/input/event1")));
    QCOMPARE(read_file(), QByteArray("[Settings]\ndevice_name = new\n"
                                     "external_mouse_path = /dev/input/event1\n\n"));
    // Hidden files are listed too, so a temporary file left by the save would fail here.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{CONFIG_FILE});
}

void TestConfig::reports_unwritable_file()
{
    // Even root cannot replace a folder with a file.
    QVERIFY(QDir().mkdir(CONFIG_FILE));
    QVERIFY(!save_config(QStringLiteral("new"), QString()));
    QVERIFY(QFileInfo(CONFIG_FILE).isDir());
}

// The new content fits the buffer, so the failure shows only when it is flushed.
void TestConfig::full_disk_keeps_old_file()
{
    // Old and new content are both 70 bytes long, so the size alone would not tell them apart; the
    // bytes are compared below.
    const QByteArray old =
        "[Settings]\ndevice_name = old\nexternal_mouse_path = /dev/input/event1\n\n";
    write_file(old);
    // Starts as true so that the check after the block can pass only if save_config() itself
    // returned false.
    bool saved = true;
    {
        // 16 bytes is well under the 70 the new content needs. The block ends the object's life
        // before the checks below run and report.
        const FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        saved = save_config(QStringLiteral("new"), QStringLiteral("/dev/input/event2"));
    }
    QVERIFY(!saved);
    QCOMPARE(read_file(), old);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{CONFIG_FILE});
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
