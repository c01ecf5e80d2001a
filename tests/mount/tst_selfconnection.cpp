// A socket joined to itself (the kernel picked the very port it connects to, and nothing listens
// there) is told from a real connection, so no command is ever written into it.
#include "mount/link/selfconnection.h"

#include <QTcpServer>
#include <QtTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A free loopback port: a listener's, let go.
quint16 free_port()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}

} // namespace

class SelfConnectionTest final : public QObject
{
    Q_OBJECT

private slots:
    void socket_joined_to_itself();
    void connection_to_a_server();
};

// What the kernel does now and then by chance, made on purpose: bound to the port it connects to.
void SelfConnectionTest::socket_joined_to_itself()
{
    const quint16 port = free_port();
    QVERIFY(port != 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    const sockaddr_in address = loopback(port);
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // It takes what is written, as if a server had: the fault this guards against.
    QCOMPARE(::send(fd, "x", 1, MSG_NOSIGNAL), ssize_t(1));
    QVERIFY(connected_to_itself(fd));
    ::close(fd);
}

void SelfConnectionTest::connection_to_a_server()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    QVERIFY(!connected_to_itself(fd)); // not connected at all
    const sockaddr_in address = loopback(server.serverPort());
    QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    QVERIFY(!connected_to_itself(fd));
    ::close(fd);
}

QTEST_GUILESS_MAIN(SelfConnectionTest)
#include "tst_selfconnection.moc"
