/*
 * Builds the texts shown at start-up when libevdev or access to the mice is missing. The notices
 * are filled from their arguments or EvdevLibrary, while launch_command_line rebuilds the
 * process's own command line by passing each argument through shell_quoted.
 */
#include "app/startupnotice.h"

#include "input/evdevlibrary.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

// An argument made wholly of the listed characters stays bare, others go in single quotes. A quote
// inside closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty
// argument fails the pattern's "+" and becomes '', so it still counts as an argument.
QString shell_quoted(QString argument)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+@%-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    return QLatin1Char('\'') + argument.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

QString evdev_missing_notice()
{
    return QCoreApplication::translate("StartupNotice",
                                       "A '%1' csomag nem található!\n\nTelepítsd a következő "
                                       "parancssori paranccsal:\nsudo apt install %1\nvagy:\n"
                                       "sudo dnf install libevdev")
        .arg(EvdevLibrary::package_name());
}

QString mouse_access_notice(const QString &reason, const QString &command_line)
{
    // One pass over all three, so a "%" in the reason or the command line stays as it is.
    return QCoreApplication::translate(
               "StartupNotice",
               "A program egyik egeret sem tudja megnyitni (%1).\nA Mirvalo csomag udev szabálya "
               "(%2) a gépnél bejelentkezett felhasználónak hozzáférést ad az egerekhez: "
               "telepítsd a csomagot, majd húzd ki és dugd vissza az egeret.\nVagy indítsd el "
               "'sudo %3' módon.")
        .arg(reason, QStringLiteral(MIRVALO_UDEV_RULE), command_line);
}

QString launch_command_line()
{
    QStringList arguments = QCoreApplication::arguments();
    // A first argument with a slash is kept as typed, relative or not; an empty list yields just
    // the executable's path.
    if (arguments.isEmpty() || !arguments.first().contains(QLatin1Char('/'))) {
        if (!arguments.isEmpty())
            arguments.removeFirst();
        arguments.prepend(QCoreApplication::applicationFilePath());
    }
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << shell_quoted(argument);
    return quoted.join(QLatin1Char(' '));
}
