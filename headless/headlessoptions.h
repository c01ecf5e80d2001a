#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

// The options of mirvalo-headless: the settings folder it reads (never writes), the state folder
// it keeps the claimed mouse in, the server, and forgetting the mouse. The texts are translated:
// install the language before constructing.
class HeadlessOptions final
{
    Q_DECLARE_TR_FUNCTIONS(HeadlessOptions)

public:
    static const QString PROGRAM;

    HeadlessOptions();
    HeadlessOptions(const HeadlessOptions &) = delete;
    HeadlessOptions &operator=(const HeadlessOptions &) = delete;

    // False on an unknown option, a missing or bad value; error_text() says which.
    bool parse(const QStringList &arguments);
    QString error_text() const { return m_error; }
    // What the program answers before it starts anything: --help and --version on standard
    // output (0), a bad option with the usage on standard error (2); nothing when it runs.
    std::optional<int> answer_early(const QStringList &arguments);

    QString help_text() const;
    static QString version_text();
    // Absolute; the working directory unless given, as the window's.
    QString settings_folder() const;
    // Absolute; $XDG_STATE_HOME/mirvalo (~/.local/state/mirvalo) unless given.
    QString state_folder() const;
    QString host() const;
    quint16 port() const;
    bool forget_mouse() const;

private:
    bool _check_values();

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_settings_dir;
    QCommandLineOption m_state_dir;
    QCommandLineOption m_host;
    QCommandLineOption m_port;
    QCommandLineOption m_forget_mouse;
    QString m_error;
};
