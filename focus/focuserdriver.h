#pragma once

#include "focus/focusstepper.h"
#include "mount/link/devicetarget.h"
#include "mount/link/oneshotlink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Sends the focuser's steps while a side button is held, on the thread it lives on (its
// commands wait for the network): FocusStepper decides, OneShotLink delivers. A step that could
// not be delivered is tried again after the answer limit, never at once. While a step of a
// focuser with an abort may run, the exit and crash handlers hold that abort (LastResortAbort).
class FocuserDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocuserDriver)

public:
    explicit FocuserDriver(QObject *parent = nullptr);

    const FocusStepper &stepper() const { return m_stepper; }

    // On the driver's thread. An empty device: the side buttons do nothing.
    void set_target(const DeviceTarget &target);
    void take_report(const FocuserReport &report);
    void press(int direction);
    void release();
    void change_step(int clicks);

signals:
    void step_size_changed(int size, bool by_time);
    // The held direction whose step the focuser refused (FocusStepper::Inward or Outward), or 0
    // once steps may go again; only changes are told.
    void step_refused(int direction);
    // A command of ours reached the server: properties are what it set.
    void command_delivered(const DeviceTarget &target, const QStringList &properties);
    // A command could not be sent (ok false, with why), or one went through after such a failure.
    void link_status_changed(bool ok, const QString &detail);

private:
    void _pump();
    // Whether it went through.
    bool _send(const FocusStepper::Command &command);
    void _tell_step();
    void _tell_refusal();

    FocusStepper m_stepper;
    OneShotLink m_link;
    QTimer m_timer;
    QElapsedTimer m_clock;
    DeviceTarget m_target;
    QString m_link_error;
    int m_told_size = -1;
    bool m_told_by_time = false;
    int m_told_refused = 0;
};
