#pragma once

#include "watch/devicereport.h"

#include <QObject>
#include <functional>

class DeviceWatch;

// Keeps the last report a watch sent, and waits (bounded) for one that fits.
class ReportRecorder final : public QObject
{
    Q_OBJECT

public:
    explicit ReportRecorder(DeviceWatch &watch);

    const DeviceReport &last() const { return m_last; }
    int count() const { return m_count; }
    bool wait_for(const std::function<bool(const DeviceReport &)> &fits, int timeout_ms = 10000);

private:
    DeviceReport m_last;
    int m_count = 0;
};
