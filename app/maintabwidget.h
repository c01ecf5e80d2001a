#pragma once

#include <QTabWidget>

// The window's tab widget. The style sheet draws the selected tab's title in bold; its tab bar
// makes room for that, where a plain one would size tabs for the regular font and clip the title.
// Each page scrolls, so that all of it can be reached in a window that its screen made smaller,
// or with a large system font.
class MainTabWidget final : public QTabWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainTabWidget)

public:
    explicit MainTabWidget(QWidget *parent = nullptr);

    // Adds the page inside a scroll area of its own (the tab's widget); returns the tab's index.
    int add_scrolled_tab(QWidget *page, const QString &title);
};
