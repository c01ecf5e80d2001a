/*
 * Turns the command line into settings for one run: an early answer with an exit code, a
 * configuration folder, a look, and values for the window's fields. The constructor declares the
 * options and parse() checks them; the query methods read what it left in the parser, so call them
 * only after it succeeded. The arguments pass through here twice: answer_early() deals with help,
 * version and errors, then apply() puts the rest into effect. Each builds and parses its own
 * CommandLine.
 */
#include "app/entry/commandline.h"

#include "app/look/nightlook.h"
#include "app/servercheck.h"
#include "app/ulvasproxygui.h"
#include "settings/config.h"
#include "settings/preferences.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <cstdio>

namespace {

const QString PROGRAM = QStringLiteral("mirvalo");

// What QGuiApplication, QApplication and the X platform take from the command line.
const QString QT_VALUE_OPTIONS =
    QStringLiteral("platform platformpluginpath platformtheme plugin qwindowgeometry geometry "
                   "qwindowicon icon qwindowtitle title session style stylesheet display name "
                   "visual qmljsdebugger");
const QString QT_FLAG_OPTIONS = QStringLiteral("reverse testability widgetcount nograb dograb");

// The parser accepts such an option but leaves it out of the help. With an empty value_name it is
// a plain flag and takes no following word.
QCommandLineOption hidden(const QString &name, const QString &value_name = QString())
{
    QCommandLineOption option(name, QString(), value_name);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// Flushes at once, so the text is out before the caller goes on to end the program.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// An empty optional means the option was not given. An empty string counts as given and replaces
// what the field held.
void CommandLine::Server::fill(UlvasProxyGUI &window) const
{
    if (host)
        window.txt_host->setText(*host);
    if (port)
        window.txt_port->setText(*port);
    if (focuser)
        window.use_focuser_for_this_run(*focuser);
}

CommandLine::CommandLine()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, tr("Kiírja a kapcsolókat, és kilép.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                tr("Kiírja a program verzióját, és kilép.")),
      m_settings_dir(QStringLiteral("settings-dir"),
                     tr("A config.ini helye ebben a mappában (alapból a "
                        "munkakönyvtár). A mappa az első mentéskor jön létre."),
                     tr("mappa")),
      m_user_settings(QStringLiteral("user-settings"),
                      tr("A config.ini a felhasználó saját beállítási mappájában "
                         "(~/.config/mirvalo); a menüből így indul.")),
      m_night(QStringLiteral("night"),
              tr("Éjszakai mód már induláskor: piros betűk fekete alapon, a sötéthez "
                 "szokott szemnek. Csak erre a futásra szól; az ablak \"Éjszakai "
                 "mód\" gombjával választott módot a program a következő indításra is "
                 "megjegyzi.")),
      m_host(QStringLiteral("host"),
             tr("Az INDI szerver címe erre a futásra (alapból 127.0.0.1). A program nem "
                "menti el."),
             tr("gép")),
      m_port(QStringLiteral("port"),
             tr("Az INDI szerver portja erre a futásra (alapból 7624). A program nem menti "
                "el."),
             tr("port")),
      m_focuser(QStringLiteral("focuser"),
                tr("A fókuszáló neve erre a futásra; a program csak akkor jegyzi meg, ha "
                   "a mezőjét átírod."),
                tr("eszköz"))
{
    // AppConfigLocation is built from the application name, so this must be set before
    // settings_folder() asks for that path.
    QCoreApplication::setApplicationName(PROGRAM);
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
    m_parser.setApplicationDescription(
        tr("Egy kiválasztott egérrel vezérli a távcső mechanikáját egy INDI szerveren át."));
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Our own help and version options, so that their lines speak the program's language.
    for (const QCommandLineOption *option : {&m_help, &m_version, &m_settings_dir, &m_user_settings,
                                             &m_night, &m_host, &m_port, &m_focuser})
        m_parser.addOption(*option);
    // The value has to be declared: in "-platform offscreen" the second word would otherwise count
    // as a positional argument, which parse() refuses.
    for (const QString &name : QT_VALUE_OPTIONS.split(QLatin1Char(' ')))
        m_qt_options.push_back(hidden(name, QStringLiteral("value")));
    for (const QString &name : QT_FLAG_OPTIONS.split(QLatin1Char(' ')))
        m_qt_options.push_back(hidden(name));
    for (const QCommandLineOption &option : m_qt_options)
        m_parser.addOption(option);
}

// The list must begin with the program's name, as QCoreApplication::arguments() gives it, because
// the parser skips the first entry. QCommandLineParser::parse() is used since process() would
// print the error and exit by itself; here the caller chooses the output and the exit code.
bool CommandLine::parse(const QStringList &arguments)
{
    m_error.clear();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    // Both options name a folder and settings_folder() returns just one, so the pair is an error
    // rather than one of them being ignored.
    if (m_parser.isSet(m_settings_dir) && m_parser.isSet(m_user_settings)) {
        m_error = tr("A --settings-dir és a --user-settings közül csak az egyiket "
                     "add meg.");
        return false;
    }
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = tr("Ismeretlen argumentum: ") + m_parser.positionalArguments().first();
        return false;
    }
    return _check_values();
}

bool CommandLine::_check_values()
{
    // The parser is content with any value, even an empty one, so a blank host has to be caught
    // here.
    if (m_parser.isSet(m_host) && m_parser.value(m_host).trimmed().isEmpty()) {
        m_error = tr("A --host után add meg az INDI szerver nevét vagy címét.");
        return false;
    }
    if (!m_parser.isSet(m_port))
        return true;
    // The same rule as the field's: a port a server can listen on.
    const QString port = m_parser.value(m_port);
    // The comparison with the trimmed text refuses blanks around the number, so " 7624" is an
    // error, as server() hands the value on unchanged.
    if (!ServerCheck::port(port) || port != port.trimmed()) {
        m_error =
            tr("Érvénytelen port a --port után: %1 (1 és 65535 közötti szám kell).").arg(port);
        return false;
    }
    return true;
}

bool CommandLine::help_requested() const
{
    return m_parser.isSet(m_help);
}

bool CommandLine::version_requested() const
{
    return m_parser.isSet(m_version);
}

QString CommandLine::help_text() const
{
    return m_parser.helpText();
}

QString CommandLine::version_text()
{
    return PROGRAM + QLatin1Char(' ') + QStringLiteral(MIRVALO_VERSION) + QLatin1Char('\n');
}

// A relative folder is resolved against the working directory at the time of the call: "conf"
// given in /data becomes /data/conf. The order of the two tests does not matter, since parse()
// refuses both options together.
QString CommandLine::settings_folder() const
{
    if (m_parser.isSet(m_user_settings))
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (m_parser.isSet(m_settings_dir))
        return QDir(m_parser.value(m_settings_dir)).absolutePath();
    return QString();
}

bool CommandLine::night_requested() const
{
    return m_parser.isSet(m_night);
}

CommandLine::Server CommandLine::server() const
{
    Server server;
    if (m_parser.isSet(m_host))
        server.host = m_parser.value(m_host);
    if (m_parser.isSet(m_port))
        server.port = m_parser.value(m_port);
    // Blanks around the name are dropped; a value of blanks alone becomes an empty name that still
    // counts as given.
    if (m_parser.isSet(m_focuser))
        server.focuser = m_parser.value(m_focuser).trimmed();
    return server;
}

// Goes to stderr, while requested help goes to stdout, so a script reading the output does not
// take an error for an answer.
void CommandLine::_report_error() const
{
    print(stderr, m_error + QStringLiteral("\n\n") + help_text());
}

// Errors come before requests: "--help --port abc" reports the port and gives 2, not the help and
// 0. An empty result tells the caller to carry on starting.
std::optional<int> CommandLine::answer_early(const QStringList &arguments)
{
    CommandLine command_line;
    if (!command_line.parse(arguments)) {
        command_line._report_error();
        return 2;
    }
    if (command_line.help_requested()) {
        print(stdout, command_line.help_text());
        return 0;
    }
    if (command_line.version_requested()) {
        print(stdout, version_text());
        return 0;
    }
    return std::nullopt;
}

// On an error it returns before anything is applied, and *server keeps its old content.
std::optional<int> CommandLine::apply(const QStringList &arguments, Server *server)
{
    CommandLine command_line;
    if (!command_line.parse(arguments)) {
        command_line._report_error();
        return 2;
    }
    // Has to precede Preferences::shared() below, so that the remembered look is asked for with
    // the chosen folder already in place.
    set_config_folder(command_line.settings_folder());
    // Before any window: a start-up notice is shown in the look chosen.
    NightLook::apply(command_line.night_requested() || Preferences::shared().night_mode());
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRVALO_APP_ID));
    if (server)
        *server = command_line.server();
    return std::nullopt;
}
