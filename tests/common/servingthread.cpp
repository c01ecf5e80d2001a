/*
 * Listens from construction on, so port() is valid and clients can queue before start() runs the
 * given function on its own thread. That function must watch stop_fd() and return once it is
 * readable, or stop() waits forever.
 */
#include "servingthread.h"

#include "loopbacksocket.h"

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

ServingThread::ServingThread(int backlog, const char *owner)
{
    m_listen_fd = bind_loopback(backlog, m_port);
    if (m_listen_fd < 0 || ::pipe2(m_stop_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string(owner) + ": cannot listen on 127.0.0.1");
}

ServingThread::~ServingThread()
{
    stop();
    ::close(m_listen_fd);
    ::close(m_stop_pipe[0]);
    ::close(m_stop_pipe[1]);
}

void ServingThread::start(std::function<void()> serve)
{
    m_thread = std::thread(std::move(serve));
}

void ServingThread::stop()
{
    // Makes a second call harmless, as when the owner has called stop() and the destructor
    // follows, or when start() was never called.
    if (!m_thread.joinable())
        return;
    (void)!::write(m_stop_pipe[1], "x", 1);
    m_thread.join();
}
