#include "stdoutcapture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    m_file.open();
    m_savedFd = ::dup(STDOUT_FILENO);
    ::dup2(int(m_file.handle()), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    restore();
}

void StdoutCapture::restore()
{
    std::fflush(stdout);
    if (m_savedFd >= 0) {
        ::dup2(m_savedFd, STDOUT_FILENO);
        ::close(m_savedFd);
        m_savedFd = -1;
    }
}

QString StdoutCapture::take()
{
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    reader.seek(m_readPos);
    const QByteArray bytes = reader.readAll();
    m_readPos += bytes.size();
    return QString::fromUtf8(bytes);
}
