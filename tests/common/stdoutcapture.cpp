/*
 * Points descriptor 1 at a temporary file with dup2 and reads that file back through a second
 * handle, so that reading does not move the offset the output is written at.
 */
#include "stdoutcapture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    // Text still buffered from before would otherwise land in the capture file.
    std::fflush(stdout);
    m_file.open();
    m_saved_fd = ::dup(STDOUT_FILENO);
    ::dup2(int(m_file.handle()), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    restore();
}

void StdoutCapture::restore()
{
    std::fflush(stdout);
    if (m_saved_fd >= 0) {
        ::dup2(m_saved_fd, STDOUT_FILENO);
        ::close(m_saved_fd);
        m_saved_fd = -1;
    }
}

QString StdoutCapture::take()
{
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    reader.seek(m_read_pos);
    const QByteArray bytes = reader.readAll();
    m_read_pos += bytes.size();
    return QString::fromUtf8(bytes);
}
