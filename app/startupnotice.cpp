#include "startupnotice.h"

#include "evdevlibrary.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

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
        .arg(EvdevLibrary::packageName());
}

QString root_notice(const QString &command_line)
{
    return QStringLiteral("A program nem 'root' (sudo) joggal fut.\nHa nem látja az egéreket, "
                          "indítsd el 'sudo ") +
           command_line +
           QStringLiteral("' módon, vagy add hozzá a felhasználódat az 'input' "
                          "csoporthoz:\nsudo usermod -aG input $USER");
}

QString launch_command_line()
{
    QStringList arguments = QCoreApplication::arguments();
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
