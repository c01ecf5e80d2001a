#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers every modal message box that opens while it lives: records what the box said and
// presses its OK button, as a user would.
class ModalAnswerer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalAnswerer)

public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit ModalAnswerer(QObject *parent = nullptr);

    QList<Box> boxes;
    // Waits (bounded) until at least count boxes were answered.
    bool waitForBoxes(int count, int timeout_ms = 10000);
    QStringList titles() const;

private:
    void _answer();

    QTimer m_timer;
};
