/*
 * Runs the stepping while a focuser button is held. Presses, reports and the timer all lead to
 * _pump(), which sends a step when the stepper has one due and sets the timer to the wait the
 * stepper gives. Step size, refusal and link error are remembered as last told, so that listeners
 * hear of them only when they change.
 */
#include "focus/focuserdriver.h"

#include "mount/stop/lastresortabort.h"

FocuserDriver::FocuserDriver(QObject *parent) : QObject(parent), m_timer(this)
{
    // Lets queued connections to other threads carry a DeviceTarget.
    qRegisterMetaType<DeviceTarget>();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FocuserDriver::_pump);
    m_clock.start();
}

void FocuserDriver::set_target(const DeviceTarget &target)
{
    if (target == m_target)
        return;
    // The focuser we set moving is let go first: its step ends on its own, the abort stops it.
    release();
    // Changed only after release(), whose abort has to go to the old host and device.
    m_target = target;
    m_stepper.set_device(target.device);
    m_timer.stop();
    _tell_step();
    _tell_refusal();
}

void FocuserDriver::take_report(const FocuserReport &report)
{
    m_stepper.take_report(report);
    _tell_step();
    _tell_refusal();
    _pump();
}

void FocuserDriver::press(int direction)
{
    m_stepper.press(direction < 0 ? FocusStepper::Inward : FocusStepper::Outward);
    _tell_refusal();
    _pump();
}

void FocuserDriver::release()
{
    m_timer.stop();
    if (const auto abort = m_stepper.release())
        _send(*abort);
    // Disarmed after the send, so that the handlers hold the abort until ours has been tried.
    LastResortAbort::disarm();
    _tell_refusal();
}

void FocuserDriver::change_step(int clicks)
{
    m_stepper.change_step(clicks);
    _tell_step();
}

void FocuserDriver::_pump()
{
    const qint64 now = m_clock.elapsed();
    const auto step = m_stepper.next(now);
    if (step && _send(*step) && m_stepper.report().abort_defined)
        LastResortAbort::arm(m_link.address(), m_stepper.abort_command().message);
    // The clock is read again because sending takes time: a step sent at 2000 whose delivery took
    // 300 ms leaves a wait of 700, not 1000.
    const int wait = m_stepper.wait_ms(m_clock.elapsed());
    if (wait >= 0)
        m_timer.start(wait);
    else
        m_timer.stop();
}

bool FocuserDriver::_send(const FocusStepper::Command &command)
{
    const QString error = m_link.send(m_target.host, m_target.port, command.message);
    if (error.isEmpty())
        emit command_delivered(m_target, command.properties);
    // The same failure repeated is told once, and the first success after it is told as an empty
    // error.
    if (error != m_link_error) {
        m_link_error = error;
        emit link_status_changed(error.isEmpty(), error);
    }
    return error.isEmpty();
}

void FocuserDriver::_tell_step()
{
    const int size = m_stepper.step_size();
    const bool by_time = m_stepper.by_time();
    if (size == m_told_size && by_time == m_told_by_time)
        return;
    m_told_size = size;
    m_told_by_time = by_time;
    emit step_size_changed(size, by_time);
}

void FocuserDriver::_tell_refusal()
{
    // 0 can stand for no refusal, as the directions are -1 and 1.
    const int refused = m_stepper.refused().value_or(FocusStepper::Direction(0));
    if (refused == m_told_refused)
        return;
    m_told_refused = refused;
    emit step_refused(refused);
}
