/*
 * Plays a fixed script to one client on the listener's thread. serve() waits for a connection or a
 * stop request, accepts, lets play() run the steps and closes the socket. Only then is the
 * recorded query released to the test through m_done.
 */
#include "fakeindiserver.h"

#include "loopbacksocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

FakeIndiServer::FakeIndiServer(QList<Step> script, bool read_query)
    : m_script(std::move(script)), m_read_query(read_query)
{
    m_listener.start([this] { serve(); });
}

FakeIndiServer::~FakeIndiServer()
{
    // Stopped explicitly because m_query and the atomics are declared after m_listener and would
    // be destroyed before it, while serve() uses them.
    m_listener.stop();
}

QByteArray FakeIndiServer::query() const
{
    // m_query is written by the serving thread without a lock; m_done is set after the last write,
    // so until then the caller gets an empty array.
    return m_done ? m_query : QByteArray();
}

// True when the test asked the server to stop.
bool FakeIndiServer::wait_for_stop(int ms)
{
    pollfd pfd{m_listener.stop_fd(), POLLIN, 0};
    return ::poll(&pfd, 1, ms) > 0;
}

void FakeIndiServer::serve()
{
    pollfd fds[2] = {{m_listener.listen_fd(), POLLIN, 0}, {m_listener.stop_fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
        return;
    const int client = ::accept4(m_listener.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    play(client);
    ::close(client);
    m_done = true;
}

void FakeIndiServer::play(int client)
{
    char buffer[4096];
    if (m_read_query) {
        // The query is one line; read it whole before answering.
        while (!m_query.endsWith('\n')) {
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            // The client left before finishing its line, so the script is not played.
            if (n <= 0)
                return;
            m_query.append(buffer, int(n));
        }
    }
    for (const Step &step : qAsConst(m_script)) {
        switch (step.kind) {
        case Step::Send:
            ::send(client, step.data.constData(), size_t(step.data.size()), MSG_NOSIGNAL);
            break;
        case Step::Pause:
            if (wait_for_stop(step.ms))
                return;
            break;
        case Step::Flood:
            // Runs until send fails. MSG_NOSIGNAL turns a vanished client into an error return
            // instead of a SIGPIPE that would end the test program.
            while (::send(client, step.data.constData(), size_t(step.data.size()), MSG_NOSIGNAL) >
                   0)
                m_flooded += step.data.size();
            return;
        case Step::Close:
            return;
        case Step::Reset: {
            // Lingering for zero seconds makes the close in serve() drop unsent data and send a
            // reset instead of an orderly end.
            const linger abort{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
            return;
        }
        }
    }
    // Keep the connection open, silent, until the client or the test ends it.
    pollfd fds[2] = {{client, m_read_query ? short(POLLIN) : short(0), 0},
                     {m_listener.stop_fd(), POLLIN, 0}};
    // Without read_query the client's events are 0, so arriving data does not wake the poll, but a
    // hangup or error still does. Otherwise further input is read and thrown away until recv
    // reports the end.
    while (::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
        if (::recv(client, buffer, sizeof(buffer), 0) <= 0)
            return;
    }
}
