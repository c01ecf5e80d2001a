#include "app/look/nightcaret.h"

#include "app/look/nightlook.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

NightCaret::NightCaret(QObject *parent) : QObject(parent) {}

bool NightCaret::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !NightLook::active())
        return false;
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || !field->hasFocus() || field->isReadOnly())
        return false;
    // The field paints itself first (event() passes no filter), then the cursor goes on top.
    field->event(event);
    // Qt's cursor rectangle reaches 5 pixels left of where the cursor stands.
    const QRect around = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QPainter painter(field);
    painter.fillRect(QRect(around.left() + 5, around.top(), WIDTH, around.height() - 1),
                     field->palette().color(QPalette::Text));
    return true;
}
