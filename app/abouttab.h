#pragma once

#include <QWidget>

// The "Rólunk" tab: a static description of the program and its credits.
class AboutTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutTab)

public:
    explicit AboutTab(QWidget *parent = nullptr);

    // The description's rich text, credits included.
    static QString description();
};
