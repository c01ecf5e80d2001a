#include "app/windowfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

WindowFit::WindowFit(QWidget *window, QSize wanted)
    : QObject(window), m_window(window), m_wanted(wanted)
{
    window->setFixedSize(wanted);
    window->installEventFilter(this);
}

QSize WindowFit::fitted(QSize wanted, QMargins frame, QRect available)
{
    if (available.isEmpty())
        return wanted;
    const QSize room =
        available.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        _follow_screen();
        _fit(true);
        break;
    // The frame is known once the window manager has taken the window, which moves it; a move
    // may also take it to another screen.
    case QEvent::Move:
    case QEvent::Resize:
        _follow_screen();
        _fit(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowFit::_follow_screen()
{
    QWindow *handle = m_window->windowHandle();
    QScreen *screen = handle ? handle->screen() : QGuiApplication::primaryScreen();
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { _fit(true); });
}

void WindowFit::_fit(bool place)
{
    if (!m_screen)
        return;
    const QRect available = m_screen->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize size = fitted(m_wanted, margins, available);
    if (size != m_window->size() || m_window->minimumSize() != m_window->maximumSize()) {
        m_window->setFixedSize(size);
        place = true;
    }
    // Where the user put the window is left alone; only a window this made smaller, or one
    // just shown or on a screen that changed its panels, is moved back inside the area.
    if (!place || !m_window->isVisible() || available.isEmpty())
        return;
    const QRect placed(frame.topLeft(), size.grownBy(margins));
    const int x = qBound(available.left(), placed.left(), available.right() - placed.width() + 1);
    const int y = qBound(available.top(), placed.top(), available.bottom() - placed.height() + 1);
    if (QPoint(x, y) != placed.topLeft())
        m_window->move(x, y);
}
