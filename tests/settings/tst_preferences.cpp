/*
 * Checks the Preferences object against its JSON file: what load() accepts, what save() writes,
 * and what both print to the console. Setters change a copy in memory, save() merges those changes
 * into the file, and a fresh load() or the raw bytes show the outcome. The working directory and
 * the folder chosen with set_config_folder() belong to the whole process, so init() and cleanup()
 * reset them around each run. Some tests use copies of their own, others the process-wide
 * Preferences::shared(), which takes its values anew when the folder is chosen.
 */
#include "settings/config.h"
#include "settings/preferences.h"

#include "filesizelimit.h"
#include "stdoutcapture.h"

#include <QLockFile>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

// Each test runs in a fresh working directory, where config.ini and the preferences file live.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void round_trips();
    void reversal_is_per_device();
    void bad_file_gives_defaults_with_one_line_data();
    void bad_file_gives_defaults_with_one_line();
    void keeps_keys_it_does_not_know();
    void wrong_types_read_as_defaults();
    void saving_leaves_config_ini_alone();
    void failed_save_keeps_old_file();
    void lives_in_the_chosen_folder();
    void damaged_file_is_moved_aside_not_overwritten_data();
    void damaged_file_is_moved_aside_not_overwritten();
    void save_changes_only_what_this_copy_changed();
    void locked_file_is_not_written();

private:
    static void write_preferences(const QByteArray &bytes);
    static QByteArray read_preferences();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous_dir;
};

void TestPreferences::init()
{
    m_previous_dir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // An empty folder means the working directory. Choosing it also makes shared() forget values
    // from an earlier test, so this is needed even though the folder was empty already.
    set_config_folder(QString());
}

void TestPreferences::cleanup()
{
    // A test may have chosen a folder inside m_dir, which is about to be deleted.
    set_config_folder(QString());
    QDir::setCurrent(m_previous_dir);
    m_dir.reset();
}

void TestPreferences::write_preferences(const QByteArray &bytes)
{
    QFile file(PREFERENCES_FILE);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Compares the written length, so a short write is not taken for the damaged content a test
    // wants.
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray TestPreferences::read_preferences()
{
    QFile file(PREFERENCES_FILE);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestPreferences::round_trips()
{
    Preferences preferences;
    preferences.set_night_mode(true);
    // The quotes must be escaped in JSON, the accent needs UTF-8, and the tag must stay plain
    // text.
    preferences.set_focuser_name(QStringLiteral("Fókusz \"2\" <b>"));
    preferences.set_reversal(QStringLiteral("Telescope Simulator"), AxisReversal{true, false});
    QVERIFY(preferences.save().saved);

    StdoutCapture console;
    const Preferences loaded = Preferences::load();
    // A good file loads without a word on the console; only trouble is reported.
    QCOMPARE(console.take(), QString());
    QVERIFY(loaded.night_mode());
    QCOMPARE(loaded.focuser_name(), QStringLiteral("Fókusz \"2\" <b>"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(loaded.reversal(QStringLiteral("Telescope Simulator")), (AxisReversal{true, false}));
}

void TestPreferences::reversal_is_per_device()
{
    Preferences preferences;
    preferences.set_reversal(QStringLiteral("EQMod Mount"), AxisReversal{false, true});
    preferences.set_reversal(QStringLiteral("LX200"), AxisReversal{true, true});
    // The later choice for a device replaces the earlier one, so LX200 ends with neither axis
    // reversed.
    preferences.set_reversal(QStringLiteral("LX200"), AxisReversal{});
    QVERIFY(preferences.save().saved);
    const Preferences loaded = Preferences::load();
    QCOMPARE(loaded.reversal(QStringLiteral("EQMod Mount")), (AxisReversal{false, true}));
    QCOMPARE(loaded.reversal(QStringLiteral("LX200")), AxisReversal{});
    // Device names are matched with their case: the lower-case name finds no entry and gives the
    // default.
    QCOMPARE(loaded.reversal(QStringLiteral("eqmod mount")), AxisReversal{});
}

// Each row names a piece of the Hungarian console line that tells the causes apart: not there yet,
// damaged, too large, or not readable. Empty content without as_folder means that no file is made.
void TestPreferences::bad_file_gives_defaults_with_one_line_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("as_folder");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QByteArray() << false << QStringLiteral("még nincs");
    QTest::newRow("not JSON") << QByteArray("night_mode = true\n") << false
                              << QStringLiteral("sérült");
    QTest::newRow("cut short") << QByteArray("{\"night_mode\": tr") << false
                               << QStringLiteral("sérült");
    QTest::newRow("an array") << QByteArray("[true]") << false << QStringLiteral("sérült");
    QTest::newRow("not UTF-8") << QByteArray("{\"focuser_name\": \"\xff\xfe\"}") << false
                               << QStringLiteral("sérült");
    // Blanks alone are not JSON either, so expecting the "too large" text shows that the size is
    // judged before the content is parsed.
    QTest::newRow("too large") << QByteArray(Preferences::MAX_FILE_BYTES + 10, ' ') << false
                               << QStringLiteral("túl nagy");
    QTest::newRow("a folder") << QByteArray() << true << QStringLiteral("nem olvasható");
}

void TestPreferences::bad_file_gives_defaults_with_one_line()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, as_folder);
    QFETCH(QString, said);
    if (as_folder)
        QVERIFY(QDir().mkdir(PREFERENCES_FILE));
    else if (!content.isEmpty())
        write_preferences(content);

    StdoutCapture console;
    const Preferences loaded = Preferences::load();
    // Dropping empty parts removes the piece after the final line break, which would otherwise
    // count as a second line.
    const QStringList lines = console.take().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(said), qPrintable(lines.first()));
    QVERIFY(lines.first().contains(PREFERENCES_FILE));
    QVERIFY(!loaded.night_mode());
    QCOMPARE(loaded.focuser_name(), QString());
    // Loading preferences must not create the other settings file as a side effect.
    QVERIFY(!QFile::exists(CONFIG_FILE));
}

void TestPreferences::keeps_keys_it_does_not_know()
{
    // later_choice stands for a key written by some other version of the program; a save must
    // carry it over, nested values included.
    write_preferences("{\"later_choice\": {\"a\": [1, 2]}, \"night_mode\": false}");
    Preferences preferences = Preferences::load();
    preferences.set_night_mode(true);
    QVERIFY(preferences.save().saved);
    const QJsonObject saved = QJsonDocument::fromJson(read_preferences()).object();
    QCOMPARE(saved.value("later_choice").toObject().value("a").toArray().size(), 2);
    QCOMPARE(saved.value("night_mode").toBool(), true);
}

void TestPreferences::wrong_types_read_as_defaults()
{
    // The file is valid JSON, so it is not treated as damaged; each value of the wrong type falls
    // back on its own. M is an array where an object is needed, and N holds a number where a
    // boolean is needed.
    write_preferences("{\"night_mode\": \"yes\", \"focuser_name\": 7, "
                      "\"reversal\": {\"M\": [true], \"N\": {\"west_east\": 1}}}");
    Preferences preferences = Preferences::load();
    QVERIFY(!preferences.night_mode());
    QCOMPARE(preferences.focuser_name(), QString());
    QCOMPARE(preferences.reversal(QStringLiteral("M")), AxisReversal{});
    QCOMPARE(preferences.reversal(QStringLiteral("N")), AxisReversal{});
    // A damaged entry is replaced whole when the user chooses again.
    preferences.set_reversal(QStringLiteral("M"), AxisReversal{true, false});
    QVERIFY(preferences.save().saved);
    QCOMPARE(Preferences::load().reversal(QStringLiteral("M")), (AxisReversal{true, false}));
}

void TestPreferences::saving_leaves_config_ini_alone()
{
    QVERIFY(
        save_config(QStringLiteral("Telescope Simulator"), QStringLiteral("/dev/input/event3")));
    QFile config(CONFIG_FILE);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray before = config.readAll();
    // Closed here and opened again by name after the save, so that the second read starts at the
    // beginning and would also notice a file replaced by a new one.
    config.close();

    Preferences preferences;
    preferences.set_night_mode(true);
    preferences.set_reversal(QStringLiteral("Telescope Simulator"), AxisReversal{true, true});
    QVERIFY(preferences.save().saved);
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), before);
    QCOMPARE(before, QByteArray("[Settings]\ndevice_name = Telescope Simulator\n"
                                "external_mouse_path = /dev/input/event3\n\n"));
}

void TestPreferences::failed_save_keeps_old_file()
{
    const QByteArray old = "{\"night_mode\": true}";
    write_preferences(old);
    Preferences preferences = Preferences::load();
    // 4096 characters make the new content larger than the 1024 bytes allowed below, whatever else
    // the file holds.
    preferences.set_focuser_name(QString(4096, QLatin1Char('f')));
    bool saved = true;
    StdoutCapture console;
    {
        // Room for the console line, not for the new content.
        const FileSizeLimit limit(1024);
        QVERIFY(limit.ok());
        saved = preferences.save().saved;
    }
    QVERIFY(!saved);
    QVERIFY(console.take().contains(PREFERENCES_FILE));
    QCOMPARE(read_preferences(), old);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{PREFERENCES_FILE});
}

void TestPreferences::lives_in_the_chosen_folder()
{
    // Neither new nor settings exists yet, so save() has to create both levels.
    const QString folder = QDir(m_dir->path()).filePath(QStringLiteral("new/settings"));
    set_config_folder(folder);
    Preferences::shared().set_night_mode(true);
    QVERIFY(Preferences::shared().save().saved);
    QVERIFY(QFile::exists(QDir(folder).filePath(PREFERENCES_FILE)));
    QVERIFY(!QFile::exists(PREFERENCES_FILE));

    // Choosing the folder again reads the file anew.
    set_config_folder(QString());
    // Back in the working directory there is no file, so the value set before must be gone from
    // shared().
    QVERIFY(!Preferences::shared().night_mode());
    set_config_folder(folder);
    // This true can only come from the file, since the step before showed shared() without it.
    QVERIFY(Preferences::shared().night_mode());
}

void TestPreferences::damaged_file_is_moved_aside_not_overwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("said");
    // The second comma makes the whole text invalid, although a person could still read the
    // choices in it; that is why the file is worth keeping.
    QTest::newRow("a stray comma") << QByteArray("{\"night_mode\": false,, \"focuser_name\": "
                                                 "\"Focuser Simulator\"}")
                                   << QStringLiteral("sérült");
    QTest::newRow("too large") << QByteArray(Preferences::MAX_FILE_BYTES + 10, ' ')
                               << QStringLiteral("túl nagy");
}

// The user's choices in a file we cannot read are never lost: the file goes aside, named, and
// the console says where.
void TestPreferences::damaged_file_is_moved_aside_not_overwritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    write_preferences(content);
    Preferences &preferences = Preferences::shared();
    preferences.set_night_mode(true);
    StdoutCapture console;
    const Preferences::SaveResult result = preferences.save();
    const QString line = console.take();
    QVERIFY(result.saved);
    QVERIFY(!result.moved_aside.isEmpty());
    QFile aside(result.moved_aside);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content);
    // The file is set aside in the folder it was in, under the old name with something added, so
    // the user finds it beside the new one.
    QCOMPARE(QFileInfo(aside).absolutePath(), QFileInfo(PREFERENCES_FILE).absolutePath());
    QVERIFY(QFileInfo(aside).fileName().startsWith(QStringLiteral("mirvalo-preferences.json.")));
    QVERIFY2(line.contains(said) && line.contains(result.moved_aside), qPrintable(line));
    // The new file starts from nothing but this copy's change: no value is salvaged from the
    // damaged text.
    QCOMPARE(QJsonDocument::fromJson(read_preferences()).object(),
             (QJsonObject{{"night_mode", true}}));

    // The next save finds a good file: nothing more goes aside.
    preferences.set_focuser_name(QStringLiteral("Focuser Simulator"));
    const Preferences::SaveResult next = preferences.save();
    QVERIFY(next.saved);
    QCOMPARE(next.moved_aside, QString());
    // The pattern matches the current file and the one set aside. It would also match a lock file
    // left behind, which would make three.
    QCOMPARE(QDir().entryList({QStringLiteral("mirvalo-preferences.json*")}, QDir::Files).size(),
             2);
}

// Two instances in one folder: each save sets only what that instance changed, in the file as
// the other left it.
void TestPreferences::save_changes_only_what_this_copy_changed()
{
    write_preferences("{\"focuser_name\": \"F\", \"reversal\": {\"M\": {\"north_south\": true, "
                      "\"west_east\": false}}}");
    // Both copies are loaded before either saves, so the second one still holds the old night mode
    // and the old reversal of M when its turn comes.
    Preferences first = Preferences::load();
    Preferences second = Preferences::load();
    first.set_night_mode(true);
    first.set_reversal(QStringLiteral("M"), AxisReversal{});
    QVERIFY(first.save().saved);
    second.set_focuser_name(QStringLiteral("G"));
    second.set_reversal(QStringLiteral("N"), AxisReversal{false, true});
    // Writing the second copy whole would undo the first one's choices. Only the focuser name and
    // N may be changed by this save.
    QVERIFY(second.save().saved);

    const Preferences on_disk = Preferences::load();
    QVERIFY(on_disk.night_mode());
    QCOMPARE(on_disk.focuser_name(), QStringLiteral("G"));
    QCOMPARE(on_disk.reversal(QStringLiteral("M")), AxisReversal{});
    QCOMPARE(on_disk.reversal(QStringLiteral("N")), (AxisReversal{false, true}));
    // The saving copy now holds what the file holds.
    QVERIFY(second.night_mode());
}

// Another instance's save in progress holds the lock: the file is not written past it.
void TestPreferences::locked_file_is_not_written()
{
    const QByteArray old = "{\"night_mode\": false}";
    write_preferences(old);
    QLockFile other(QString::fromLatin1(PREFERENCES_FILE) + QStringLiteral(".lock"));
    // The lock's name must match the one save() takes: the preferences file name with .lock added.
    // A wait of 0 is enough because nobody else holds it.
    QVERIFY(other.tryLock(0));
    Preferences preferences = Preferences::load();
    preferences.set_night_mode(true);
    StdoutCapture console;
    QVERIFY(!preferences.save().saved);
    QVERIFY(console.take().contains(PREFERENCES_FILE));
    QCOMPARE(read_preferences(), old);
    other.unlock();
    // The same copy saves now: the refused attempt did not make it forget its unsaved change.
    QVERIFY(preferences.save().saved);
    QVERIFY(Preferences::load().night_mode());
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
