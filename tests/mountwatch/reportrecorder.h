#pragma once

#include "mount/watch/mountreport.h"

#include <QObject>
#include <functional>

class MountWatch;

// Keeps the last report a watch sent, and waits (bounded) for one that fits.
class ReportRecorder final : public QObject
{
    Q_OBJECT

public:
    explicit ReportRecorder(MountWatch &watch);

    const MountReport &last() const { return m_last; }
    int count() const { return m_count; }
    bool wait_for(const std::function<bool(const MountReport &)> &fits, int timeout_ms = 10000);

private:
    MountReport m_last;
    int m_count = 0;
};
