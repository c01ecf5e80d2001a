/*
 * Checks the server fields' text and marks a faulty one; an empty problem text means that none was
 * found.
 */
#include "app/servercheck.h"

#include "app/look/labelstyle.h"
#include "mount/link/devicetarget.h"

#include <QLineEdit>

QString ServerCheck::host_problem(const QString &text)
{
    // Only blank text is refused; the name is not looked up.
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
    return DeviceTarget::parse_port(text);
}

void ServerCheck::mark(QLineEdit *field, const QString &problem)
{
    // An empty problem clears both the tooltip and the field's own style, so the same call marks
    // and unmarks.
    field->setToolTip(problem);
    field->setStyleSheet(problem.isEmpty() ? QString() : LabelStyle::field_problem());
}
