#pragma once

#include "mount/link/devicetarget.h"
#include "watch/focuserreport.h"

#include <QObject>
#include <QString>

class FocuserDriver;
class QThread;

// The focuser's side of control: a FocuserDriver on a thread of its own, so that neither the
// mouse's worker nor the window waits for a focuser command. Every call may come from any
// thread and is carried out on the driver's thread in the order of the calls. Press and release
// come straight from the mouse's worker.
class FocuserControl final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocuserControl)

public:
    explicit FocuserControl(QObject *parent = nullptr);
    // Releases and lets the driver's thread end once what that sends has gone.
    ~FocuserControl() override;

    FocuserDriver *driver() const { return m_driver; }

    // An empty device: the side buttons do nothing.
    void set_target(const DeviceTarget &target);
    void take_report(const FocuserReport &report);
    // direction: FocusStepper::Inward or Outward.
    void press(int direction);
    void release();
    void change_step(int clicks);
    // Releases, and returns once the abort (when one is due) has been delivered or has failed:
    // at most the link's limits. Not from the driver's thread.
    void release_and_wait();

private:
    QThread *m_thread;
    FocuserDriver *m_driver;
};
