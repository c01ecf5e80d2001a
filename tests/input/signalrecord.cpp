/*
 * Turns worker signals into text entries, so that a test can compare a whole run with one list.
 * The record is the context object of its connections: a signal emitted on the worker's thread is
 * queued to the record's own thread, which alone touches m_entries, so no lock is needed. Signals
 * emitted before the record exists are not in it.
 */
#include "signalrecord.h"

#include "control/mousecapturethread.h"
#include "input/mousedetectthread.h"

#include <QCoreApplication>

SignalRecord::SignalRecord(MouseCaptureThread &worker)
{
    connect(&worker, &MouseCaptureThread::direction_changed, this,
            [this](const QString &text) { add("direction:" + text); });
    connect(&worker, &MouseCaptureThread::slew_rate_changed, this,
            [this](const QString &label) { add("rate:" + label); });
    connect(&worker, &MouseCaptureThread::tracking_changed, this,
            [this](bool state) { add(state ? "tracking:true" : "tracking:false"); });
    connect(&worker, &MouseCaptureThread::error_signal, this,
            [this](const QString &message) { add("error:" + message); });
    connect(&worker, &MouseCaptureThread::device_relocated, this,
            [this](const QString &path) { add("relocated:" + path); });
}

SignalRecord::SignalRecord(MouseDetectThread &worker)
{
    connect(&worker, &MouseDetectThread::detected, this,
            [this](const QString &path) { add("detected:" + path); });
    connect(&worker, &MouseDetectThread::timed_out, this, [this] { add("timed_out"); });
    connect(&worker, &MouseDetectThread::error_signal, this,
            [this](const QString &message) { add("error:" + message); });
}

QStringList SignalRecord::entries()
{
    // A test blocked in wait() runs no event loop, so this is where queued signals become entries.
    // Call it on the record's thread; the list is not cleared.
    QCoreApplication::processEvents();
    return m_entries;
}
