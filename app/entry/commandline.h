#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class UlvasProxyGUI;

// The program's own options: --help, --version, where config.ini lives, --night and the server
// for this run. Single-dash words are long options, as with Qt's own (-platform), so they never
// read as bundled letters. The texts are translated: install the language before constructing.
class CommandLine final
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // The server and focuser given for this run's fields; never stored.
    struct Server
    {
        std::optional<QString> host;
        std::optional<QString> port;
        std::optional<QString> focuser;
        // Sets the fields given; the others keep what the window put there.
        void fill(UlvasProxyGUI &window) const;
    };

    CommandLine();
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // False on an unknown option, a missing or bad value or a clash; error_text() says which.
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
    Server server() const;

    // For main(), with a QCoreApplication and the language installed, before the window system
    // is touched, so that all of this works without a display: answers --help and --version,
    // and reports a bad option with the usage; the exit code when the program ends here.
    static std::optional<int> answer_early(const QStringList &arguments);
    // For main(), once QApplication took its own options: applies the settings folder and the
    // look (night when asked for or remembered), or reports a bad option and gives the exit code.
    // server, when given, receives the server for the window's fields.
    static std::optional<int> apply(const QStringList &arguments, Server *server = nullptr);

private:
    bool _check_values();
    void _report_error() const;

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_settings_dir;
    QCommandLineOption m_user_settings;
    QCommandLineOption m_night;
    QCommandLineOption m_host;
    QCommandLineOption m_port;
    QCommandLineOption m_focuser;
    // Qt's own options: parsed before QApplication takes them, so they must not read as unknown.
    std::vector<QCommandLineOption> m_qt_options;
    QString m_error;
};
