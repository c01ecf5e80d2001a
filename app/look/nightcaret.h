#pragma once

#include <QObject>

// At night, the text cursor of a focused line edit drawn in the text's red. Qt draws it by
// inverting what lies under it (near white on a dark red field), which no palette reaches, so
// the style gives it no width at night and this filter of the application's events draws it
// once the field has painted itself. It does not blink.
class NightCaret final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NightCaret)

public:
    static constexpr int WIDTH = 2;

    explicit NightCaret(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
