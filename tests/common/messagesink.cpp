#include "messagesink.h"

#include "loopbacksocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

MessageSink::MessageSink()
{
    m_listen_fd = bind_loopback(1024, m_port);
    if (m_listen_fd < 0 || ::pipe2(m_wake_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("MessageSink: cannot listen on 127.0.0.1");
    m_thread = std::thread([this] { serve(); });
}

MessageSink::~MessageSink()
{
    (void)!::write(m_wake_pipe[1], "x", 1);
    m_thread.join();
    ::close(m_listen_fd);
    ::close(m_wake_pipe[0]);
    ::close(m_wake_pipe[1]);
}

// Connections are read one after another: each client sends one message and
// closes, so reading to the end before accepting the next keeps their order.
void MessageSink::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_pipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        QByteArray message;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(client, buffer, sizeof(buffer))) > 0)
            message.append(buffer, int(n));
        ::close(client);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.append(message);
        m_arrived.notify_all();
    }
}

QList<QByteArray> MessageSink::wait_for_messages(int count, int timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                       [&] { return m_messages.size() >= count; });
    return m_messages;
}

QList<QByteArray> MessageSink::take_messages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> taken;
    taken.swap(m_messages);
    return taken;
}
