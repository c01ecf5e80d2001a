#pragma once

#include <QtGlobal>

// A loopback server that takes connections but never reads them, with the smallest receive
// buffer: a message larger than about a kilobyte is sent but never wholly acknowledged. Stands in
// for a slow link on which a command waits for its acknowledgement.
class StalledReader final
{
public:
    StalledReader();
    ~StalledReader();
    StalledReader(const StalledReader &) = delete;
    StalledReader &operator=(const StalledReader &) = delete;

    // 0 when the listening socket could not be set up.
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
