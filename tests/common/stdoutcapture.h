#pragma once

#include <QString>
#include <QTemporaryFile>

// Sends this process's standard output to a file while it lives, so tests can
// compare the console lines exactly.
class StdoutCapture final
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Everything printed since construction or the last take().
    QString take();

private:
    void restore();

    QTemporaryFile m_file;
    int m_saved_fd = -1;
    qint64 m_read_pos = 0;
};
