/*
 * Runs a silent server loop that turns raw bytes on many loopback connections into time-stamped
 * switch messages and counts. One thread runs serve(), which polls, accepts and reads;
 * read_client() collects bytes per connection and take_messages() cuts complete messages from
 * them. Results pass to callers of arrivals() and counts() as copies made under m_mutex, while the
 * client list stays local to the serving thread and needs no lock.
 */
#include "arrivalrecorder.h"

#include "loopbacksocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The newline belongs to the tag, so a message counts as complete only once its newline is in, and
// cutting it leaves the buffer at the next message.
const QByteArray END_TAG = QByteArrayLiteral("</newSwitchVector>\n");
const QByteArray START_TAG = QByteArrayLiteral("<newSwitchVector");

QByteArray attribute(const QByteArray &text, const QByteArray &name)
{
    // The leading space keeps name from matching the tail of a longer attribute name. The first
    // match wins, so a whole vector gives its own name before those of its elements.
    const QByteArray key = ' ' + name + "=\"";
    const int start = text.indexOf(key);
    if (start < 0)
        return {};
    const int from = start + key.size();
    return text.mid(from, text.indexOf('"', from) - from);
}

// The name of the one element set On, or empty when all are Off.
QByteArray switch_on(const QByteArray &vector)
{
    const int on = vector.indexOf(">On<");
    if (on < 0)
        return {};
    // Searches back from the value to the element that holds it: <oneSwitch name="MOTION_WEST">On<
    // is cut just after the >, and gives MOTION_WEST.
    const int element = vector.lastIndexOf("<oneSwitch", on);
    return attribute(vector.mid(element, on - element + 1), "name");
}

quint16 peer_port(int fd)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return 0;
    return ntohs(peer.sin_port);
}

} // namespace

ArrivalRecorder::ArrivalRecorder()
{
    m_listener.start([this] { serve(); });
}

ArrivalRecorder::~ArrivalRecorder()
{
    // The members serve() uses are declared after m_listener and so destroyed before it; the
    // thread must end first.
    m_listener.stop();
}

std::vector<ArrivalRecorder::Arrival> ArrivalRecorder::arrivals()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals;
}

ArrivalRecorder::Counts ArrivalRecorder::counts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

// Every connection is polled together: the program keeps some open idle while it sends others.
void ArrivalRecorder::serve()
{
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> fds = {{m_listener.stop_fd(), POLLIN, 0},
                                   {m_listener.listen_fd(), POLLIN, 0}};
        for (const Client &client : clients)
            fds.push_back({client.fd, POLLIN, 0});
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 || (fds[0].revents & POLLIN))
            break;
        // Client i is fds[i + 2]. Going backwards, an erase shifts only clients already handled,
        // and accepting waits until after the loop so that both lists still match.
        for (size_t i = clients.size(); i-- > 0;) {
            if (fds[i + 2].revents == 0 || read_client(clients[i]))
                continue;
            ::close(clients[i].fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open -= clients[i].floor ? 0 : 1;
            clients.erase(clients.begin() + long(i));
        }
        if (fds[1].revents & POLLIN)
            accept_client(clients);
    }
    for (const Client &client : clients)
        ::close(client.fd);
}

void ArrivalRecorder::accept_client(std::vector<Client> &clients)
{
    const int fd = ::accept4(m_listener.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const bool floor = m_floor_port != 0 && peer_port(fd) == m_floor_port;
    clients.push_back({fd, floor, {}});
    if (floor)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.accepted;
    m_counts.most_open = std::max(m_counts.most_open, ++m_open);
}

bool ArrivalRecorder::read_client(Client &client)
{
    char buffer[4096];
    const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), 0);
    // Taken before parsing and locking, so neither adds to the measured delay; messages completed
    // by one read share this time.
    const Clock::time_point now = Clock::now();
    if (n <= 0)
        return false;
    client.buffer.append(buffer, int(n));
    take_messages(client, now);
    return true;
}

void ArrivalRecorder::take_messages(Client &client, Clock::time_point now)
{
    int end;
    while ((end = client.buffer.indexOf(END_TAG)) >= 0) {
        const QByteArray text = client.buffer.left(end);
        client.buffer.remove(0, end + END_TAG.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counts.get_properties += text.count("<getProperties");
        const int start = text.lastIndexOf(START_TAG);
        if (start < 0)
            continue;
        const QByteArray vector = text.mid(start);
        m_arrivals.push_back({now, attribute(vector, "name"), switch_on(vector), client.floor});
    }
    // What precedes no newSwitchVector yet (a lone getProperties) is counted as it comes.
    if (!client.buffer.contains(START_TAG) && client.buffer.endsWith('\n')) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counts.get_properties += client.buffer.count("<getProperties");
        // Emptied so that the next complete vector does not count these requests again.
        client.buffer.clear();
    }
}
