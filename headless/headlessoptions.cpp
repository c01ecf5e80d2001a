/*
 * Reads the command line of the windowless program and gives its folders, server address and mouse
 * option as ready values. The constructor registers the options; parse() then reads the arguments
 * and checks the values, including that the two folders differ. The getters hold no copies but ask
 * the parser each time and fall back to the defaults, so parse() has to run before them.
 * answer_early() does the parsing itself and returns an exit code, or nothing when the program
 * should go on.
 */
#include "headless/headlessoptions.h"

#include "mount/link/devicetarget.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

const QString DEFAULT_HOST = QStringLiteral("127.0.0.1");
constexpr quint16 DEFAULT_PORT = 7624;

// Writes UTF-8 whatever the locale is, and flushes, so that the text is out before the caller goes
// on to exit.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString xdg_state_home()
{
    const QString set = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty string is not an absolute path either, so an unset variable and a relative one both
    // lead to ~/.local/state.
    if (QDir::isAbsolutePath(set))
        return set;
    return QDir::home().filePath(QStringLiteral(".local/state"));
}

// Two names of one folder: the same once both exist, else the same absolute path.
bool same_folder(const QString &a, const QString &b)
{
    // canonicalFilePath() resolves symbolic links and is empty for a path that does not exist; two
    // links to one existing folder therefore compare equal.
    const QString canonical_a = QFileInfo(a).canonicalFilePath();
    const QString canonical_b = QFileInfo(b).canonicalFilePath();
    if (!canonical_a.isEmpty() && !canonical_b.isEmpty())
        return canonical_a == canonical_b;
    // Works on the text alone: /a/b/../c and /a/c count as the same folder.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

const QString HeadlessOptions::PROGRAM = QStringLiteral("mirvalo-headless");

HeadlessOptions::HeadlessOptions()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, tr("Kiírja a kapcsolókat, és kilép.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                tr("Kiírja a program verzióját, és kilép.")),
      m_settings_dir(QStringLiteral("settings-dir"),
                     tr("Innen olvassa a config.ini-t és a beállításfájlt (alapból a "
                        "munkakönyvtárból). Egyiket sem írja."),
                     tr("mappa")),
      m_state_dir(QStringLiteral("state-dir"),
                  tr("Ide jegyzi meg a lefoglalt egeret (alapból "
                     "$XDG_STATE_HOME/mirvalo). Nem lehet a beállítások mappája."),
                  tr("mappa")),
      m_host(QStringLiteral("host"), tr("Az INDI szerver címe (alapból 127.0.0.1)."), tr("gép")),
      m_port(QStringLiteral("port"), tr("Az INDI szerver portja (alapból 7624)."), tr("port")),
      m_forget_mouse(QStringLiteral("forget-mouse"),
                     tr("Elfelejti a megjegyzett egeret: a következő kattintás egere lesz a "
                        "vezérlő."))
{
    QCoreApplication::setApplicationName(PROGRAM);
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
    m_parser.setApplicationDescription(
        tr("Képernyő nélkül: egy egérrel vezérli a távcső mechanikáját egy INDI szerveren át. "
           "Az első egér, amelyen kattintasz, a vezérlő lesz; a program megjegyzi."));
    // With this, -port means --port and not the short options p, o, r and t in a row.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption *option :
         {&m_help, &m_version, &m_settings_dir, &m_state_dir, &m_host, &m_port, &m_forget_mouse})
        m_parser.addOption(*option);
}

bool HeadlessOptions::parse(const QStringList &arguments)
{
    m_error.clear();
    // Unlike process(), parse() neither prints nor exits, so the caller decides what a bad option
    // leads to.
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = tr("Ismeretlen argumentum: ") + m_parser.positionalArguments().first();
        return false;
    }
    return _check_values();
}

bool HeadlessOptions::_check_values()
{
    if (m_parser.isSet(m_host) && m_parser.value(m_host).trimmed().isEmpty()) {
        m_error = tr("A --host után add meg az INDI szerver nevét vagy címét.");
        return false;
    }
    const QString port = m_parser.value(m_port);
    // Compared with its trimmed form as well, so " 7624" is refused whatever parse_port() makes of
    // the blank.
    if (m_parser.isSet(m_port) && (!DeviceTarget::parse_port(port) || port != port.trimmed())) {
        m_error =
            tr("Érvénytelen port a --port után: %1 (1 és 65535 közötti szám kell).").arg(port);
        return false;
    }
    for (const QCommandLineOption *folder : {&m_settings_dir, &m_state_dir}) {
        // QDir takes an empty path for the working directory, so an empty value has to be refused
        // here.
        if (m_parser.isSet(*folder) && m_parser.value(*folder).isEmpty()) {
            m_error = tr("A --%1 után add meg a mappát.").arg(folder->names().first());
            return false;
        }
    }
    // What the program writes never lands among the settings it only reads.
    if (same_folder(settings_folder(), state_folder())) {
        m_error = tr("A --state-dir nem lehet a beállítások mappája: %1").arg(state_folder());
        return false;
    }
    return true;
}

std::optional<int> HeadlessOptions::answer_early(const QStringList &arguments)
{
    // The check comes first: --help next to a bad option still ends with 2. When both are given,
    // --help wins over --version.
    if (!parse(arguments)) {
        print(stderr, m_error + QStringLiteral("\n\n") + help_text());
        return 2;
    }
    if (m_parser.isSet(m_help)) {
        print(stdout, help_text());
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        print(stdout, version_text());
        return 0;
    }
    return std::nullopt;
}

QString HeadlessOptions::help_text() const
{
    return m_parser.helpText();
}

QString HeadlessOptions::version_text()
{
    return PROGRAM + QLatin1Char(' ') + QStringLiteral(MIRVALO_VERSION) + QLatin1Char('\n');
}

QString HeadlessOptions::settings_folder() const
{
    // A relative value is resolved against the working directory at the time of the call, so the
    // answer moves if the program changes directory in between.
    if (m_parser.isSet(m_settings_dir))
        return QDir(m_parser.value(m_settings_dir)).absolutePath();
    return QDir::currentPath();
}

QString HeadlessOptions::state_folder() const
{
    if (m_parser.isSet(m_state_dir))
        return QDir(m_parser.value(m_state_dir)).absolutePath();
    return QDir(xdg_state_home()).filePath(QStringLiteral("mirvalo"));
}

QString HeadlessOptions::host() const
{
    return m_parser.isSet(m_host) ? m_parser.value(m_host).trimmed() : DEFAULT_HOST;
}

quint16 HeadlessOptions::port() const
{
    // Without --port the value is an empty text; DEFAULT_PORT stands in whenever parse_port()
    // gives no number.
    return DeviceTarget::parse_port(m_parser.value(m_port)).value_or(DEFAULT_PORT);
}

bool HeadlessOptions::forget_mouse() const
{
    return m_parser.isSet(m_forget_mouse);
}
