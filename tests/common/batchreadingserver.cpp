/*
 * Collects what clients send, in rounds on the serving thread: wait, accept, then read each
 * connection. The mutex guards only the collected bytes, which tests copy from their own thread.
 */
#include "batchreadingserver.h"

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

BatchReadingServer::BatchReadingServer()
{
    m_listener.start([this] { serve(); });
}

BatchReadingServer::~BatchReadingServer()
{
    m_listener.stop();
}

QByteArray BatchReadingServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void BatchReadingServer::serve()
{
    std::vector<int> clients; // in the order accepted
    for (;;) {
        pollfd stop{m_listener.stop_fd(), POLLIN, 0};
        // Also the pause between rounds: 0 means BATCH_MS passed, anything else ends the loop.
        if (::poll(&stop, 1, BATCH_MS) != 0)
            break;
        // Zero timeout: takes the connections already waiting and never blocks for more.
        for (pollfd waiting{m_listener.listen_fd(), POLLIN, 0}; ::poll(&waiting, 1, 0) > 0;) {
            const int fd = ::accept4(m_listener.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            clients.push_back(fd);
        }
        // The newest first.
        for (size_t i = clients.size(); i-- > 0;) {
            char buffer[4096];
            ssize_t n;
            QByteArray bytes;
            while ((n = ::recv(clients[i], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
                bytes.append(buffer, int(n));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received += bytes;
            }
            // 0 is the peer's orderly end; -1, as when nothing is waiting, keeps the connection.
            if (n == 0) {
                ::close(clients[i]);
                // Counting down, the erase shifts only entries already read.
                clients.erase(clients.begin() + long(i));
            }
        }
    }
    for (const int fd : clients)
        ::close(fd);
}
