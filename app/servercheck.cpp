#include "app/servercheck.h"

#include "app/look/labelstyle.h"

#include <QLineEdit>
#include <QRegularExpression>

QString ServerCheck::host_problem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return tr("Kérlek add meg az INDI szerver címét (IP vagy név)!");
    return {};
}

QString ServerCheck::port_problem(const QString &text)
{
    if (!port(text))
        return tr("Érvénytelen port: 1 és 65535 közötti egész szám kell!");
    return {};
}

std::optional<quint16> ServerCheck::port(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

void ServerCheck::mark(QLineEdit *field, const QString &problem)
{
    field->setToolTip(problem);
    field->setStyleSheet(problem.isEmpty() ? QString() : LabelStyle::field_problem());
}
