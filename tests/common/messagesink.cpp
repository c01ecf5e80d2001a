#include "messagesink.h"

#include "loopbacksocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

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
// Every connection is read as its bytes come, so that one held open (a sender may open them
// ahead of need) never holds back another.
void MessageSink::serve()
{
    struct Client
    {
        int fd;
        QByteArray received;
    };
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> fds = {{m_listener.listen_fd(), POLLIN, 0},
                                   {m_listener.stop_fd(), POLLIN, 0}};
        for (const Client &client : clients)
            fds.push_back({client.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 || (fds[1].revents & POLLIN)) {
            for (const Client &client : clients)
                ::close(client.fd);
            return;
        }
        // In the order accepted, when several end at once.
        std::vector<Client> open;
        for (size_t i = 2; i < fds.size(); ++i) {
            Client &client = clients[i - 2];
            if (fds[i].revents == 0 || _read_into(client.fd, client.received)) {
                open.push_back(client);
                continue;
            }
            _record(client.received);
            ::close(client.fd);
        }
        clients.swap(open);
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listener.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                clients.push_back({client, {}});
        }
    }
}

bool MessageSink::_read_into(int fd, QByteArray &received)
{
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n > 0)
        received.append(buffer, int(n));
    return n > 0;
}

// A connection that carried nothing is no message.
void MessageSink::_record(const QByteArray &message)
{
    if (message.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.append(message);
    m_arrived.notify_all();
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
