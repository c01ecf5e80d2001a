#pragma once

#include <QTabWidget>

// The window's tab widget. The style sheet draws the selected tab's title in bold; its tab bar
// makes room for that, where a plain one would size tabs for the regular font and clip the title.
class MainTabWidget final : public QTabWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainTabWidget)

public:
    explicit MainTabWidget(QWidget *parent = nullptr);
};
