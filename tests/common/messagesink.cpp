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
    m_listener.start([this] { serve(); });
}

MessageSink::~MessageSink()
{
    m_listener.stop();
}

// Connections are read one after another: each client sends one message and
// closes, so reading to the end before accepting the next keeps their order.
void MessageSink::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listener.listen_fd(), POLLIN, 0}, {m_listener.stop_fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = ::accept4(m_listener.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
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
