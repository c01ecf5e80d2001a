#include "app/maintabwidget.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QTabBar>

namespace {

class BoldRoomTabBar final : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        QFont bold = font();
        bold.setBold(true);
        const QString text = tabText(index);
        const int extra =
            QFontMetrics(bold).horizontalAdvance(text) - fontMetrics().horizontalAdvance(text);
        size.rwidth() += qMax(0, extra);
        return size;
    }
};

} // namespace

MainTabWidget::MainTabWidget(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new BoldRoomTabBar(this));
}

int MainTabWidget::add_scrolled_tab(QWidget *page, const QString &title)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Tab goes from field to field as before; the area scrolls to the one that takes the focus.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(page);
    // The pane's background shows through, by day and by night.
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return addTab(area, title);
}
