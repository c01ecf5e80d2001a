#pragma once

#include <QObject>
#include <QStringList>

class MouseCaptureThread;
class MouseDetectThread;

// Records a worker's signals in the order they arrive on the test's thread, as
// "direction:ÁLL (Stop)", "rate:Find", "tracking:true", "error:...", "detected:/dev/input/event3"
// or "timed_out". Delivery is queued, as it is to the window.
class SignalRecord final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalRecord)

public:
    explicit SignalRecord(MouseCaptureThread &worker);
    explicit SignalRecord(MouseDetectThread &worker);

    // Everything delivered so far, after handing over what is still queued.
    QStringList entries();

private:
    void add(const QString &entry) { m_entries.append(entry); }

    QStringList m_entries;
};
