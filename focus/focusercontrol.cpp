/*
 * Hands calls over to a FocuserDriver that lives on an event loop thread of its own. Most are
 * queued with copies of their arguments and return at once; release_and_wait() blocks until the
 * driver has handled it. The destructor releases, ends the loop and joins the thread before it
 * deletes the driver.
 */
#include "focus/focusercontrol.h"

#include "common/eventloopthread.h"
#include "focus/focuserdriver.h"

#include <QThread>

// The driver gets no parent, because Qt does not move an object that has one to another thread.
FocuserControl::FocuserControl(QObject *parent)
    : QObject(parent), m_thread(new EventLoopThread(this)), m_driver(new FocuserDriver)
{
    m_driver->moveToThread(m_thread);
    m_thread->start();
}

FocuserControl::~FocuserControl()
{
    release_and_wait();
    m_thread->quit();
    m_thread->wait();
    // Its thread has ended: nothing runs on it any more.
    delete m_driver;
}

void FocuserControl::set_target(const DeviceTarget &target)
{
    QMetaObject::invokeMethod(
        m_driver, [=] { m_driver->set_target(target); }, Qt::QueuedConnection);
}

void FocuserControl::take_report(const FocuserReport &report)
{
    QMetaObject::invokeMethod(
        m_driver, [=] { m_driver->take_report(report); }, Qt::QueuedConnection);
}

void FocuserControl::press(int direction)
{
    QMetaObject::invokeMethod(
        m_driver, [=] { m_driver->press(direction); }, Qt::QueuedConnection);
}

void FocuserControl::release()
{
    QMetaObject::invokeMethod(
        m_driver, [this] { m_driver->release(); }, Qt::QueuedConnection);
}

void FocuserControl::change_step(int clicks)
{
    QMetaObject::invokeMethod(
        m_driver, [=] { m_driver->change_step(clicks); }, Qt::QueuedConnection);
}

void FocuserControl::release_and_wait()
{
    // Without a running thread nobody would take the blocking call, and the caller would hang.
    if (!m_thread->isRunning())
        return;
    QMetaObject::invokeMethod(
        m_driver, [this] { m_driver->release(); }, Qt::BlockingQueuedConnection);
}
