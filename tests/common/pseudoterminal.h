#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <thread>

// The far side of a serial line that a driver opens as its port (/dev/pts/N): a thread of its
// own hands every byte the driver writes to the reader, and answers go back with write().
class PseudoTerminal final
{
public:
    using Reader = std::function<void(const QByteArray &bytes)>;

    explicit PseudoTerminal(Reader reader);
    // Stops the thread before the line closes.
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Empty on success, otherwise why the pseudo-terminal could not be opened.
    QString start();
    QString path() const { return m_path; }
    void write(const QByteArray &bytes) const;

private:
    void _serve(int stop_fd);

    Reader m_reader;
    QString m_path;
    int m_master = -1;
    int m_slave = -1;
    int m_stop = -1;
    std::thread m_thread;
};
