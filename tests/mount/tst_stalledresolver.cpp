// A resolver that never answers (a DNS server that swallows every query) must not hold a command
// or a stop longer than the connect limit. Runs in the VM as root: /etc/resolv.conf is replaced
// there by a bind mount for the test's life.
#include "lateserver.h"
#include "mount/link/serveraddress.h"
#include "mount/ulvasmountproxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Generous: the resolver itself would wait 2 x 5 s; only a missing bound comes near this.
constexpr int HANG_MS = 5000;
const QString UNANSWERED_NAME = QStringLiteral("telescope.example");

} // namespace

class StalledResolverTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to replace /etc/resolv.conf (run it in the VM)");
        // A DNS server that reads every query and never answers.
        m_silent_dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        ::inet_pton(AF_INET, "127.0.0.53", &address.sin_addr);
        QVERIFY(::bind(m_silent_dns, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        QFile conf(m_dir.filePath(QStringLiteral("resolv.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("nameserver 127.0.0.53\noptions timeout:5 attempts:2\n");
        conf.close();
        QVERIFY(::mount(qPrintable(conf.fileName()), "/etc/resolv.conf", nullptr, MS_BIND,
                        nullptr) == 0);
        m_mounted = true;
    }
    void cleanupTestCase()
    {
        if (m_mounted)
            ::umount("/etc/resolv.conf");
        if (m_silent_dns >= 0)
            ::close(m_silent_dns);
    }

    void lookup_gives_up_at_its_limit()
    {
        ServerAddress server;
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(server.resolve(UNANSWERED_NAME, 7624), QStringLiteral("name lookup timed out"));
        QVERIFY2(elapsed.elapsed() < HANG_MS, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!server.holds(UNANSWERED_NAME, 7624));
    }

    void a_stop_is_not_held_by_the_resolver()
    {
        UlvasMountProxy proxy(UNANSWERED_NAME, 7624);
        QElapsedTimer elapsed;
        elapsed.start();
        proxy.stop();
        // Two messages, each bounded by its own lookup limit.
        QVERIFY2(elapsed.elapsed() < 2 * HANG_MS, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(proxy.last_send_error, QStringLiteral("name lookup timed out"));
        // No command ever reached a mount: there is nothing to stop later.
        QVERIFY(!proxy.motion.in_motion());
    }

    void an_address_needs_no_lookup()
    {
        LateServer server;
        QVERIFY(server.open());
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
        proxy.move_west();
        proxy.stop();
        QVERIFY(!proxy.motion.in_motion());
        QCOMPARE(server.take_messages().size(), 3);
    }

private:
    QTemporaryDir m_dir;
    int m_silent_dns = -1;
    bool m_mounted = false;
};

QTEST_GUILESS_MAIN(StalledResolverTest)
#include "tst_stalledresolver.moc"
