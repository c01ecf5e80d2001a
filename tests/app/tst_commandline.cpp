// The program's own options: where config.ini is read and saved, the server for this run's
// fields, the answers to --help and --version and what a bad option does (also without a
// display), all in the language of the locale.
#include "app/entry/commandline.h"
#include "app/ulvasproxygui.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "settings/config.h"
#include "settings/preferences.h"
#include "workingdirectory.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as empty text, so a missing config.ini fails the contains()
// checks of the tests with their own message.
QString read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Writes a config.ini with the given device name and an empty mouse path, creating the folder when
// needed. A mouse path found in it later can therefore only come from a save by the window.
void write_config(const QString &folder, const QString &device_name)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = \n\n")
                   .arg(device_name)
                   .toUtf8());
}

// The environment of the program: no display unless asked for, and only the locale given.
QProcessEnvironment program_environment(const QString &runtime_dir, const QStringList &locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The last four names are those that choose the language of messages. Left in place, the
    // locale of the machine running the tests would decide rows that give none or only one of
    // them.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL",
                             "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
    // Split at the first equals sign: "LANG=de_DE.UTF-8" sets LANG to de_DE.UTF-8. The second
    // section runs to the end, so a value may hold further equals signs.
    for (const QString &variable : locale)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return environment;
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and _data, with init()
// before and cleanup() after each row. The first tests work on a window inside this process; those
// that start a QProcess check what only a whole program shows: exit code, output streams, locale
// and the lack of a display.
class CommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    // Every row gets new, empty folders, so no row sees a file saved by another. XDG_CONFIG_HOME
    // points into the fake home, which keeps --user-settings away from the configuration of
    // whoever runs the tests and puts its folder where _folder("home:mirvalo") looks.
    void init()
    {
        m_dir = std::make_unique<WorkingDirectory>();
        m_home = std::make_unique<QTemporaryDir>();
        m_answerer = std::make_unique<ModalAnswerer>();
        qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
    }
    void cleanup()
    {
        // The folder set by CommandLine::apply() belongs to the process, not to a window, so it
        // would carry over into the next row, where "no option" must mean the working directory.
        set_config_folder(QString());
        // The next window reads its own folder's preferences.
        Preferences::reload_shared();
        m_answerer.reset();
        m_dir.reset();
        m_home.reset();
    }

    // Each place holds a config.ini of its own; the window must read and save only the chosen
    // one. Folders are relative to the working directory or the fake home.
    void settings_folder_data()
    {
        // chosen names a place in the form that _folder() resolves: "cwd:" or "home:", then a
        // folder below it. stored tells whether that place already holds a config.ini when the
        // window opens; without one the window must show the default device name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no option: working directory") << QStringList{} << "cwd:" << true;
        QTest::newRow("--settings-dir: that folder")
            << QStringList{"--settings-dir", "observatory"} << "cwd:observatory" << true;
        // This folder is not among the places listed in the test, so all three of them get a decoy
        // and the save has to create both levels, new and nested.
        QTest::newRow("--settings-dir=: that folder, created on the first save")
            << QStringList{"--settings-dir=new/nested"} << "cwd:new/nested" << false;
        QTest::newRow("-settings-dir: Qt's single-dash form")
            << QStringList{"-settings-dir", "observatory"} << "cwd:observatory" << true;
        QTest::newRow("--user-settings: the user's configuration folder")
            << QStringList{"--user-settings"} << "home:mirvalo" << true;
        QTest::newRow("--user-settings before the first save")
            << QStringList{"--user-settings"} << "home:mirvalo" << false;
    }

    void settings_folder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, chosen);
        QFETCH(bool, stored);
        const QStringList places{"cwd:", "cwd:observatory", "home:mirvalo"};
        // A decoy goes into each place but the chosen one, which gets its file only when stored is
        // set. With "cwd:observatory" and stored, that folder holds "Chosen Mount", while the
        // other two hold "Decoy cwd:" and "Decoy home:mirvalo".
        for (const QString &place : places)
            if (place != chosen || stored)
                write_config(_folder(place), place == chosen ? "Chosen Mount" : "Decoy " + place);

        // No value means that the program should go on and open its window; a number would be the
        // exit code. This has to come before the window is made, which shows the device name from
        // the chosen folder as soon as it exists.
        QCOMPARE(CommandLine::apply(QStringList{"mirvalo"} + arguments), std::nullopt);
        UlvasProxyGUI window;
        QCOMPARE(window.txt_device_name->text(),
                 stored ? QStringLiteral("Chosen Mount") : QStringLiteral("Skywatcher Alt-Az"));

        // The device name and the mouse arrive through separate calls, yet the file read after
        // both must hold both: saving one may not lose the other.
        window.findChild<Controller *>()->set_target(
            {QStringLiteral("127.0.0.1"), 7624, QStringLiteral("Saved Mount")});
        window.on_mouse_detected(QStringLiteral("/dev/input/event7"));
        const QString saved = read_file(QDir(_folder(chosen)).filePath("config.ini"));
        QVERIFY2(saved.contains("device_name = Saved Mount\n"), qPrintable(saved));
        QVERIFY2(saved.contains("external_mouse_path = /dev/input/event7\n"), qPrintable(saved));
        // Each decoy must still carry the name it was written with. A save that went to a wrong
        // place would have put "Saved Mount" there.
        for (const QString &place : places) {
            if (place == chosen)
                continue;
            const QString text = read_file(QDir(_folder(place)).filePath("config.ini"));
            QVERIFY2(text.contains("device_name = Decoy " + place + "\n"), qPrintable(place));
        }
    }

    void rejects_bad_arguments_data()
    {
        // No translation is installed in this process, so errors found by Qt's parser are expected
        // in English and the program's own in Hungarian, the language of its source texts. The
        // same errors in translation are checked on the real program in program_answers().
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        QTest::newRow("folder missing")
            << QStringList{"--settings-dir"} << "Missing value after '--settings-dir'.";
        QTest::newRow("both places")
            << QStringList{"--settings-dir", "x", "--user-settings"}
            << "A --settings-dir és a --user-settings közül csak az egyiket add meg.";
        QTest::newRow("stray argument")
            << QStringList{"config.ini"} << "Ismeretlen argumentum: config.ini";
        QTest::newRow("port missing") << QStringList{"--port"} << "Missing value after '--port'.";
        QTest::newRow("port above 65535")
            << QStringList{"--port", "65536"}
            << "Érvénytelen port a --port után: 65536 (1 és 65535 közötti szám kell).";
        QTest::newRow("port zero")
            << QStringList{"--port", "0"}
            << "Érvénytelen port a --port után: 0 (1 és 65535 közötti szám kell).";
        QTest::newRow("negative port")
            << QStringList{"--port=-1"}
            << "Érvénytelen port a --port után: -1 (1 és 65535 közötti szám kell).";
        QTest::newRow("port not a number")
            << QStringList{"--port", "indi"}
            << "Érvénytelen port a --port után: indi (1 és 65535 közötti szám kell).";
        // 20 digits are more than a 64-bit integer holds (about 9.2 * 10^18), so the conversion
        // itself fails. It must end in the same error as 65536, quoting the text as typed, and not
        // wrap round to some valid port.
        QTest::newRow("port beyond any integer")
            << QStringList{"--port", "99999999999999999999"}
            << "Érvénytelen port a --port után: 99999999999999999999 (1 és 65535 közötti szám "
               "kell).";
        // The value is quoted as given, so an empty one leaves two spaces in a row in the expected
        // message.
        QTest::newRow("empty port")
            << QStringList{"--port="}
            << "Érvénytelen port a --port után:  (1 és 65535 közötti szám kell).";
        // A lone space counts as no host at all.
        QTest::newRow("empty host") << QStringList{"--host", " "}
                                    << "A --host után add meg az INDI szerver nevét vagy címét.";
    }

    void rejects_bad_arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // parse() is called by itself first because apply() gives only the exit code, while the
        // text of the error is read from the object that parsed.
        CommandLine command_line;
        QVERIFY(!command_line.parse(QStringList{"mirvalo"} + arguments));
        QCOMPARE(command_line.error_text(), error);
        QCOMPARE(CommandLine::apply(QStringList{"mirvalo"} + arguments), std::optional<int>(2));
        // A refused command line must change nothing. In the row with both places, --settings-dir
        // x is valid by itself, yet the path has to stay the one in the working directory.
        QCOMPARE(config_file_path(), QStringLiteral("config.ini"));
    }

    // --host and --port fill the fields for this run, before the window first looks at the
    // server; neither config.ini nor the preferences keep them.
    void server_fields_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("neither: the defaults") << QStringList{} << "127.0.0.1"
                                               << "7624";
        QTest::newRow("--host only") << QStringList{"--host", "127.0.0.2"} << "127.0.0.2"
                                     << "7624";
        QTest::newRow("--port only") << QStringList{"--port", "7625"} << "127.0.0.1"
                                     << "7625";
        QTest::newRow("both, = forms")
            << QStringList{"--host=127.0.0.2", "--port=7625"} << "127.0.0.2"
            << "7625";
        // Port 1 is the lowest one allowed and 65535, in the next row, the highest; 0 and 65536
        // are refused in rejects_bad_arguments().
        QTest::newRow("single-dash forms, IPv6")
            << QStringList{"-host", "::1", "-port", "1"} << "::1"
            << "1";
        QTest::newRow("the last of each counts")
            << QStringList{"--port", "1", "--host", "a", "--port", "65535", "--host", "127.0.0.3"}
            << "127.0.0.3"
            << "65535";
    }

    void server_fields()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, host);
        QFETCH(QString, port);
        CommandLine::Server server;
        // apply() only collects the server's values; they reach the window through fill(), once it
        // has been made. The event loop has not run in between, so the window has not yet begun to
        // watch the default server.
        QCOMPARE(CommandLine::apply(QStringList{"mirvalo"} + arguments, &server), std::nullopt);
        UlvasProxyGUI window;
        server.fill(window);
        QCOMPARE(window.txt_host->text(), host);
        QCOMPARE(window.txt_port->text(), port);

        auto *controller = window.findChild<Controller *>();
        // The device name is the default one, as this row's working directory has no config.ini.
        // The watch begins only when events are processed, which qWaitFor does while it waits.
        const DeviceTarget watched{host, port.toLongLong(), QStringLiteral("Skywatcher Alt-Az")};
        QVERIFY(QTest::qWaitFor([&] { return controller->monitor().watches(watched); }, 10000));

        // A save of everything the window keeps: the device and mouse, the preferences.
        controller->set_target({host, port.toLongLong(), QStringLiteral("Saved Mount")});
        window.on_mouse_detected(QStringLiteral("/dev/input/event7"));
        // save() writes only entries that were changed, so one is changed here to get a
        // preferences file that can be searched below.
        Preferences::shared().set_night_mode(true);
        QVERIFY(Preferences::shared().save().saved);
        const QString config = read_file(QStringLiteral("config.ini"));
        QVERIFY2(config.contains("device_name = Saved Mount\n"), qPrintable(config));
        const QString preferences = read_file(Preferences::file_path());
        QVERIFY2(preferences.contains("night_mode"), qPrintable(preferences));
        // This is a plain search for the text anywhere in the file. In the row with port 1,
        // neither file may contain the digit 1 at all, so a device name, mouse path or preference
        // saved above must not hold one either.
        for (const QString &stored : {config, preferences}) {
            QVERIFY2(!stored.contains(host) && !stored.contains(port) && !stored.contains("host") &&
                         !stored.contains("port"),
                     qPrintable(stored));
        }
    }

    // --focuser fills the focuser field and is watched, but only a change by the user is kept.
    void focuser_for_this_run()
    {
        CommandLine::Server server;
        // The spaces around the name are there to be trimmed: the field and the watch are both
        // expected to have it without them.
        QCOMPARE(CommandLine::apply({"mirvalo", "--focuser", " Focuser Simulator "}, &server),
                 std::nullopt);
        UlvasProxyGUI window;
        server.fill(window);
        QCOMPARE(window.txt_focuser_name->text(), QStringLiteral("Focuser Simulator"));
        auto *controller = window.findChild<Controller *>();
        const DeviceTarget watched{QStringLiteral("127.0.0.1"), 7624,
                                   QStringLiteral("Focuser Simulator")};
        QVERIFY(
            QTest::qWaitFor([&] { return controller->focuser_monitor().watches(watched); }, 10000));
        // Checked after the watch has begun, so neither filling the field nor watching the focuser
        // may have saved the name.
        QVERIFY(!QFile::exists(Preferences::file_path()));
        // setText() does not emit editingFinished, which comes when a user presses Enter or leaves
        // the field. The test emits it to stand for that, and only then may the name reach the
        // preferences file.
        window.txt_focuser_name->setText(QStringLiteral("Chosen"));
        emit window.txt_focuser_name->editingFinished();
        QVERIFY(read_file(Preferences::file_path()).contains("Chosen"));
    }

    // The real program: the fields filled from its command line are the server its window
    // watches once it runs, and config.ini stays as it was.
    void program_watches_given_server_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::newRow("neither") << QStringList{} << "127.0.0.1:7624";
        QTest::newRow("--host and --port")
            << QStringList{"--host", "127.0.0.2", "--port", "7625"} << "127.0.0.2:7625";
        // Qt takes -platform and its value for itself. The program must neither refuse them as
        // unknown nor take "offscreen" for a stray argument.
        QTest::newRow("--port beside a Qt option")
            << QStringList{"-platform", "offscreen", "--port=7626"} << "127.0.0.1:7626";
    }

    void program_watches_given_server()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        // A name other than the default, so a program that wrote its defaults over the file would
        // show in the comparison at the end.
        write_config(m_dir->path(), QStringLiteral("EQ6 Mount"));
        const QString config_before = read_file(QStringLiteral("config.ini"));
        QProcess process;
        QProcessEnvironment environment = program_environment(m_home->path(), {"LANG=C.UTF-8"});
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir->path());
        process.start(QStringLiteral(FIELDS_MIRVALO), arguments);
        // The started program ends by itself: with 0 as soon as the watch matches its fields, or
        // with 1 after 20 seconds. The limit here is longer, so a wrong watch is reported by its
        // exit code and output and not as a timeout.
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(process.exitCode() == 0, qPrintable(output + process.readAllStandardError()));
        // Both lines are needed: the first shows that the command line filled the fields, the
        // second that the window then watched those same values.
        QVERIFY2(output.contains("fields " + server + "\n"), qPrintable(output));
        QVERIFY2(output.contains("watching " + server + "\n"), qPrintable(output));
        QCOMPARE(read_file(QStringLiteral("config.ini")), config_before);
    }

    // The installed program itself, in the locale given. --help, --version and a bad option
    // need no display: without one (no DISPLAY, the X platform asked for) reaching the window
    // system would end the process with an error. "xvfb" runs it on a display of its own.
    void program_answers_data()
    {
        // How out is compared depends on its form: text ending in a newline, or none at all, must
        // be the whole of stdout, while other text need only occur in it. A non-empty err must be
        // the start of stderr; an empty one allows nothing there, not even a warning.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("mirvalo " MIRVALO_VERSION "\n");
        const QStringList c{"LANG=C.UTF-8"};
        const QStringList german{"LANG=de_DE.UTF-8"};
        QTest::newRow("--version") << QStringList{"--version"} << "none" << c << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << "none" << c << 0 << version << "";
        QTest::newRow("--host and --port beside --version")
            << QStringList{"--host", "mount.local", "--port", "7625", "--version"} << "none" << c
            << 0 << version << "";
        QTest::newRow("--help lists the options")
            << QStringList{"--help"} << "none" << c << 0 << "--user-settings"
            << "";
        QTest::newRow("--help lists --host and --port")
            << QStringList{"--help"} << "none" << c << 0 << "--port <port>"
            << "";
        // The values "Távcső" and ":99" stand apart from their options. If the program did not
        // know that these Qt options take a value, it would refuse both as stray arguments and
        // exit with 2 instead of printing the version.
        QTest::newRow("Qt's options with values, both forms")
            << QStringList{"-style=fusion", "-qwindowtitle", "Távcső",
                           "--display",     ":99",           "--version"}
            << "none" << c << 0 << version << "";
        QTest::newRow("-h beside a Qt option")
            << QStringList{"-reverse", "-h"} << "none" << c << 0 << "--settings-dir <mappa>"
            << "";
        QTest::newRow("unknown option after Qt's own")
            << QStringList{"-platform", "offscreen", "--bogus"} << "none" << c << 2 << ""
            << "Ismeretlen kapcsoló: „bogus”.\n\nHasználat: ";
        QTest::newRow("unknown option without a display")
            << QStringList{"--bogus"} << "none" << c << 2 << ""
            << "Ismeretlen kapcsoló: „bogus”.\n\nHasználat: ";
        // Any locale that is neither Hungarian nor C gets English, so German stands here for a
        // language without a translation of its own.
        QTest::newRow("unknown option without a display, in English")
            << QStringList{"--bogus"} << "none" << german << 2 << ""
            << "Unknown option 'bogus'.\n\nUsage: ";
        QTest::newRow("unknown option on a display")
            << QStringList{"--bogus"} << "xvfb" << c << 2 << ""
            << "Ismeretlen kapcsoló: „bogus”.\n\nHasználat: ";
        QTest::newRow("bad port without a display")
            << QStringList{"--port", "70000"} << "none" << c << 2 << ""
            << "Érvénytelen port a --port után: 70000 (1 és 65535 közötti szám kell).\n\n"
               "Használat: ";
        QTest::newRow("bad port on a display, in English")
            << QStringList{"--port=-5"} << "xvfb" << german << 2 << ""
            << "Invalid port after --port: -5 (a number from 1 to 65535 is needed).\n\nUsage: ";
    }

    void program_answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QStringList, locale);
        QFETCH(int, exit_code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment environment = program_environment(m_home->path(), locale);
        QString program = QStringLiteral(MIRVALO_PROGRAM);
        // The wrapper becomes the program to start, with the real one as its first argument and
        // the row's arguments after that. QT_QPA_PLATFORM stays unset in this case, so Qt picks
        // the platform from the display that the wrapper provides.
        if (display == "xvfb") {
            arguments.prepend(program);
            program = QStringLiteral(WITH_XVFB);
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(30000));
        const QString stdout_text = QString::fromUtf8(process.readAllStandardOutput());
        const QString stderr_text = QString::fromUtf8(process.readAllStandardError());
        // The wrapper reports a missing Xvfb with exit code 77. This must be asked before the
        // checks below, which would count it as a failure of the program.
        if (display == "xvfb" && process.exitCode() == 77)
            QSKIP("Xvfb is not installed");
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exit_code, qPrintable(stderr_text));
        if (out.endsWith('\n') || out.isEmpty())
            QCOMPARE(stdout_text, out);
        else
            QVERIFY2(stdout_text.contains(out), qPrintable(stdout_text));
        if (err.isEmpty()) {
            QCOMPARE(stderr_text, err);
        } else {
            // The error, then the usage with every option.
            QVERIFY2(stderr_text.startsWith(err), qPrintable(stderr_text));
            QVERIFY2(stderr_text.contains("--settings-dir"), qPrintable(stderr_text));
        }
    }

    // --help in the language of the locale: the program's lines and Qt's headers alike.
    void help_language_data()
    {
        // Hungarian is expected for hu, C, POSIX and no locale at all, and English for any other
        // language. In the last two rows LANGUAGE wins over LANG; it is a list in order of
        // preference, so en_GB:hu gives English although hu is in it too.
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("hu_HU") << QStringList{"LANG=hu_HU.UTF-8"} << false;
        QTest::newRow("C") << QStringList{"LANG=C"} << false;
        QTest::newRow("POSIX") << QStringList{"LC_ALL=POSIX"} << false;
        QTest::newRow("no locale") << QStringList{} << false;
        QTest::newRow("en_US") << QStringList{"LANG=en_US.UTF-8"} << true;
        QTest::newRow("de_DE") << QStringList{"LANG=de_DE.UTF-8"} << true;
        QTest::newRow("fr_FR") << QStringList{"LC_MESSAGES=fr_FR.UTF-8"} << true;
        QTest::newRow("LANGUAGE=hu over LANG=de_DE")
            << QStringList{"LANGUAGE=hu", "LANG=de_DE.UTF-8"} << false;
        QTest::newRow("LANGUAGE=en over LANG=hu_HU")
            << QStringList{"LANGUAGE=en_GB:hu", "LANG=hu_HU.UTF-8"} << true;
    }

    void help_language()
    {
        QFETCH(QStringList, locale);
        QFETCH(bool, english);
        QProcess process;
        QProcessEnvironment environment = program_environment(m_home->path(), locale);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MIRVALO_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        // Each list mixes headers that come from Qt's parser ("Kapcsolók:") with the program's own
        // lines, as the two are translated separately and one could be right without the other.
        const QStringList hungarian{"Használat: ",
                                    "[kapcsolók]",
                                    "Kapcsolók:",
                                    "Kiírja a kapcsolókat, és kilép.",
                                    "--settings-dir <mappa>",
                                    "--host <gép>",
                                    "Egy kiválasztott egérrel vezérli"};
        const QStringList english_lines{"Usage: ",
                                        "[options]",
                                        "Options:",
                                        "Shows the options and exits.",
                                        "--settings-dir <folder>",
                                        "--host <host>",
                                        "Drives the telescope mount"};
        // Every line of the expected language must be there and none of the other. The second loop
        // is what catches help that is only half translated. A line added to one list needs its
        // counterpart in the other, and must not occur in both languages.
        for (const QString &line : english ? english_lines : hungarian)
            QVERIFY2(help.contains(line), qPrintable(help));
        for (const QString &line : english ? hungarian : english_lines)
            QVERIFY2(!help.contains(line), qPrintable(help));
    }

    // A console line of the real program as it starts, in the language of the locale: the
    // preferences file is not there yet.
    void console_line_language_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<QString>("line");
        const QString hungarian = QStringLiteral(
            "Beállításfájl (mirvalo-preferences.json): még nincs, alapértékekkel indulok.\n");
        QTest::newRow("C") << QStringList{"LANG=C.UTF-8"} << hungarian;
        QTest::newRow("hu_HU") << QStringList{"LANG=hu_HU.UTF-8"} << hungarian;
        QTest::newRow("de_DE") << QStringList{"LANG=de_DE.UTF-8"}
                               << "Settings file (mirvalo-preferences.json): none yet, starting "
                                  "with the defaults.\n";
    }

    void console_line_language()
    {
        QFETCH(QStringList, locale);
        QFETCH(QString, line);
        QProcess process;
        QProcessEnvironment environment = program_environment(m_home->path(), locale);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // This folder is new and empty, so the program finds no preferences file and prints the
        // line that the rows expect.
        process.setWorkingDirectory(m_dir->path());
        process.start(QStringLiteral(MIRVALO_PROGRAM), QStringList{});
        QString output;
        // The program opens its window and goes on running, so the test waits for the first whole
        // line and not for the end. Each read empties the process's buffer and may return part of
        // a line, so the pieces are added up. An early end stops the wait too, and the comparison
        // below then shows what was printed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += QString::fromUtf8(process.readAllStandardOutput());
                return output.contains('\n') || process.state() == QProcess::NotRunning;
            },
            30000));
        // Sends SIGTERM. How the program ends is not checked here, only that it does.
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        // Compares just the first line with its newline, whatever was printed after it. Without
        // any newline indexOf() gives -1, left(0) is empty and the comparison fails.
        QCOMPARE(output.left(output.indexOf('\n') + 1), line);
    }

private:
    // Turns a place of the settings_folder rows into a path: "home:mirvalo" is mirvalo in the fake
    // home, "cwd:new/nested" is below the working directory, and "cwd:" has nothing after the
    // colon and gives the working directory itself.
    QString _folder(const QString &place) const
    {
        const QString base = place.startsWith("home:") ? m_home->path() : m_dir->path();
        return QDir(base).filePath(place.section(':', 1));
    }

    // Made anew by init() and released by cleanup(), so the files and recorded boxes of a row end
    // with it.
    std::unique_ptr<WorkingDirectory> m_dir;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

// Supplies the main() that creates the QApplication, which the windows and the ModalAnswerer need,
// before it runs the slots.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
