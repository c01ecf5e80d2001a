#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Keeps a top-level window at a fixed size that the user cannot change: the size asked for, or
// less where its screen's available area (the screen without its panels) cannot hold that with
// the window's frame. The window's content must then scroll. It follows the frame the window
// manager gives, the screen the window is on and panels that come and go, and moves the window
// back inside the area when its frame reaches past it as it shows or shrinks.
class WindowFit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowFit)

public:
    // Becomes the window's child.
    WindowFit(QWidget *window, QSize wanted);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's size for a frame of those margins on that available area.
    static QSize fitted(QSize wanted, QMargins frame, QRect available);
    void _follow_screen();
    // Sets the size; with place, or when the size changed, moves the frame inside the area.
    void _fit(bool place);

    QWidget *m_window;
    QSize m_wanted;
    QScreen *m_screen = nullptr;
};
