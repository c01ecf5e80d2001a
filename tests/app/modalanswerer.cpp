/*
 * Polls for the active modal message box every 20 ms, so a box that blocks its caller in exec() is
 * still answered: the box's own event loop runs the timer.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::_answer);
    m_timer.start(20);
}

bool ModalAnswerer::waitForBoxes(int count, int timeout_ms)
{
    return QTest::qWaitFor([&] { return boxes.size() >= count; }, timeout_ms);
}

QStringList ModalAnswerer::titles() const
{
    QStringList all;
    for (const Box &box : boxes)
        all << box.title;
    return all;
}

void ModalAnswerer::_answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    if (!ok)
        return;
    // Recorded before the click, whose handlers may already look at boxes.
    boxes.append({box->windowTitle(), box->text(), box->icon()});
    ok->click();
}
