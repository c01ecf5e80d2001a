#include "app/entry/commandline.h"

#include "app/look/nightlook.h"
#include "settings/config.h"
#include "settings/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>

namespace {

const QString PROGRAM = QStringLiteral("mirvalo");

} // namespace

CommandLine::CommandLine()
    : m_help(m_parser.addHelpOption()), m_version(m_parser.addVersionOption()),
      m_settings_dir(QStringLiteral("settings-dir"),
                     QStringLiteral("A config.ini helye ebben a mappában (alapból a "
                                    "munkakönyvtár). A mappa az első mentéskor jön létre."),
                     QStringLiteral("mappa")),
      m_user_settings(QStringLiteral("user-settings"),
                      QStringLiteral("A config.ini a felhasználó saját beállítási mappájában "
                                     "(~/.config/mirvalo); a menüből így indul.")),
      m_night(QStringLiteral("night"),
              QStringLiteral("Éjszakai mód már induláskor: piros betűk fekete alapon, a sötéthez "
                             "szokott szemnek. Csak erre a futásra szól; az ablak \"Éjszakai "
                             "mód\" gombjával választott módot a program a következő indításra is "
                             "megjegyzi."))
{
    QCoreApplication::setApplicationName(PROGRAM);
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
    m_parser.setApplicationDescription(
        QStringLiteral("Egy kiválasztott egérrel vezérli a távcső mechanikáját egy INDI "
                       "szerveren át."));
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(m_settings_dir);
    m_parser.addOption(m_user_settings);
    m_parser.addOption(m_night);
}

bool CommandLine::parse(const QStringList &arguments)
{
    m_error.clear();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    if (m_parser.isSet(m_settings_dir) && m_parser.isSet(m_user_settings)) {
        m_error = QStringLiteral("A --settings-dir és a --user-settings közül csak az egyiket "
                                 "add meg.");
        return false;
    }
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error =
            QStringLiteral("Ismeretlen argumentum: ") + m_parser.positionalArguments().first();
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

std::optional<int> CommandLine::answer_early(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine command_line;
    // Qt's own options are still among the arguments here, so a failed parse is judged later.
    command_line.parse(arguments);
    if (command_line.help_requested()) {
        const QCoreApplication core(argc, argv);
        std::fputs(qPrintable(command_line.help_text()), stdout);
        return 0;
    }
    if (command_line.version_requested()) {
        std::fputs(qPrintable(version_text()), stdout);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::apply(const QStringList &arguments)
{
    CommandLine command_line;
    if (!command_line.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(command_line.error_text()));
        return 2;
    }
    set_config_folder(command_line.settings_folder());
    // Before any window: a start-up notice is shown in the look chosen.
    NightLook::apply(command_line.night_requested() || Preferences::shared().night_mode());
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRVALO_APP_ID));
    return std::nullopt;
}
