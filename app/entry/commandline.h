#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// The program's own options: --help, --version, where config.ini lives and --night. Single-dash
// words are long options, as with Qt's own (-platform), so they never read as bundled letters.
class CommandLine final
{
public:
    CommandLine();
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // False on an unknown option, a missing value or a clash; error_text() says which.
    bool parse(const QStringList &arguments);
    QString error_text() const { return m_error; }
    bool help_requested() const;
    bool version_requested() const;
    // Needs a QCoreApplication: Qt names the program from its arguments.
    QString help_text() const;
    static QString version_text();
    // The folder for config.ini; empty for the working directory.
    QString settings_folder() const;
    // This run starts in the night look; unlike the window's switch, not remembered.
    bool night_requested() const;

    // For main(), before the window system is touched, so that these work without a display:
    // answers --help and --version; the exit code when the program ends here.
    static std::optional<int> answer_early(int argc, char *argv[]);
    // For main(), once QApplication took its own options: applies the settings folder and the
    // look (night when asked for or remembered), or reports a bad option and gives the exit code.
    static std::optional<int> apply(const QStringList &arguments);

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_settings_dir;
    QCommandLineOption m_user_settings;
    QCommandLineOption m_night;
    QString m_error;
};
