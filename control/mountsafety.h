#pragma once

#include "control/capturestate.h"
#include "mount/link/devicetarget.h"

#include <QObject>
#include <QStringList>

class MouseCaptureThread;
class QThread;
class ReportedMountState;
class StopWatchdog;

// The mount's safety decisions on a thread of their own: a StopWatchdog there, so that a window
// busy with a modal box, a slow repaint or a lost display never holds a stop's escalation. Every
// call may come from any thread and is carried out on the watchdog's thread in the order of the
// calls; set_worker() takes effect before it returns.
class MountSafety final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MountSafety)

public:
    // reported: the proxy's mailbox, which outlives this.
    explicit MountSafety(ReportedMountState &reported, QObject *parent = nullptr);
    ~MountSafety() override;

    // The object on the safety thread: the context of what is handed to it straight from other
    // threads (the watch's reports, the worker's signals).
    StopWatchdog *watchdog() const { return m_watchdog; }

    void set_control_target(const DeviceTarget &target, const QStringList &rate_names);
    void set_watched_target(const DeviceTarget &target);
    void set_worker(MouseCaptureThread *worker);
    void note_state(CaptureState state);

private:
    QThread *m_thread;
    StopWatchdog *m_watchdog;
};
