#include "app/maintabwidget.h"

#include <QFontMetrics>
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
