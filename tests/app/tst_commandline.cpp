// The program's own options: where config.ini is read and saved, the answers to --help and
// --version (also without a display), and what a bad option does.
#include "app/entry/commandline.h"
#include "app/ulvasproxygui.h"
#include "control/controller.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "settings/config.h"
#include "workingdirectory.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void write_config(const QString &folder, const QString &device_name)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = \n\n")
                   .arg(device_name)
                   .toUtf8());
}

} // namespace

class CommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<WorkingDirectory>();
        m_home = std::make_unique<QTemporaryDir>();
        m_answerer = std::make_unique<ModalAnswerer>();
        qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
    }
    void cleanup()
    {
        set_config_folder(QString());
        m_answerer.reset();
        m_dir.reset();
        m_home.reset();
    }

    // Each place holds a config.ini of its own; the window must read and save only the chosen
    // one. Folders are relative to the working directory or the fake home.
    void settings_folder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no option: working directory") << QStringList{} << "cwd:" << true;
        QTest::newRow("--settings-dir: that folder")
            << QStringList{"--settings-dir", "observatory"} << "cwd:observatory" << true;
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
        for (const QString &place : places)
            if (place != chosen || stored)
                write_config(_folder(place), place == chosen ? "Chosen Mount" : "Decoy " + place);

        QCOMPARE(CommandLine::apply(QStringList{"mirvalo"} + arguments), std::nullopt);
        UlvasProxyGUI window;
        QCOMPARE(window.txt_device_name->text(),
                 stored ? QStringLiteral("Chosen Mount") : QStringLiteral("Skywatcher Alt-Az"));

        window.findChild<Controller *>()->set_target(
            {QStringLiteral("127.0.0.1"), 7624, QStringLiteral("Saved Mount")});
        window.on_mouse_detected(QStringLiteral("/dev/input/event7"));
        const QString saved = read_file(QDir(_folder(chosen)).filePath("config.ini"));
        QVERIFY2(saved.contains("device_name = Saved Mount\n"), qPrintable(saved));
        QVERIFY2(saved.contains("external_mouse_path = /dev/input/event7\n"), qPrintable(saved));
        for (const QString &place : places) {
            if (place == chosen)
                continue;
            const QString text = read_file(QDir(_folder(place)).filePath("config.ini"));
            QVERIFY2(text.contains("device_name = Decoy " + place + "\n"), qPrintable(place));
        }
    }

    void rejects_bad_arguments_data()
    {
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
    }

    void rejects_bad_arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        CommandLine command_line;
        QVERIFY(!command_line.parse(QStringList{"mirvalo"} + arguments));
        QCOMPARE(command_line.error_text(), error);
        QCOMPARE(CommandLine::apply(QStringList{"mirvalo"} + arguments), std::optional<int>(2));
        QCOMPARE(config_file_path(), QStringLiteral("config.ini"));
    }

    // The installed program itself. --help and --version need no display: the window system is
    // left out of the environment, so reaching it would end the process with an error.
    void program_answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("mirvalo " MIRVALO_VERSION "\n");
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << "";
        QTest::newRow("--help lists the options")
            << QStringList{"--help"} << false << 0 << "--user-settings"
            << "";
        QTest::newRow("-h beside a Qt option")
            << QStringList{"-reverse", "-h"} << false << 0 << "--settings-dir <mappa>"
            << "";
        QTest::newRow("unknown option after Qt's own")
            << QStringList{"-platform", "offscreen", "--bogus"} << true << 2 << ""
            << "Unknown option 'bogus'.\n";
    }

    void program_answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exit_code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
        if (!display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MIRVALO_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(30000));
        const QString stdout_text = QString::fromUtf8(program.readAllStandardOutput());
        const QString stderr_text = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exit_code, qPrintable(stderr_text));
        if (out.endsWith('\n') || out.isEmpty())
            QCOMPARE(stdout_text, out);
        else
            QVERIFY2(stdout_text.contains(out), qPrintable(stdout_text));
        QCOMPARE(stderr_text, err);
    }

private:
    QString _folder(const QString &place) const
    {
        const QString base = place.startsWith("home:") ? m_home->path() : m_dir->path();
        return QDir(base).filePath(place.section(':', 1));
    }

    std::unique_ptr<WorkingDirectory> m_dir;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
