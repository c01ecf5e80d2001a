#include "indiserverfixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <utility>

namespace {

constexpr int START_TIMEOUT_MS = 15000;

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool accepts_connections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

QString run_tool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000))
        tool.kill();
    tool.waitForFinished(1000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

IndiServerFixture::IndiServerFixture(QString deviceName) : m_device(std::move(deviceName)) {}

IndiServerFixture::~IndiServerFixture()
{
    stop();
}

QString IndiServerFixture::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    m_port = free_port();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("INDIDEV"), m_device);
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("indiserver"),
                   {QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-u"),
                    m_dir.filePath(QStringLiteral("indiserver")),
                    QStringLiteral("indi_simulator_telescope")});
    if (!m_server.waitForStarted(5000))
        return QStringLiteral("indiserver did not start: ") + m_server.errorString();

    QElapsedTimer timer;
    timer.start();
    while (!accepts_connections(m_port)) {
        if (timer.elapsed() > START_TIMEOUT_MS || m_server.state() != QProcess::Running)
            return QStringLiteral("indiserver is not listening on port %1").arg(m_port);
        QThread::msleep(50);
    }
    // The telescope properties exist only once the simulator is connected.
    while (property(QStringLiteral("TELESCOPE_SLEW_RATE")).isEmpty()) {
        if (timer.elapsed() > START_TIMEOUT_MS)
            return QStringLiteral("the simulator did not connect");
        run_tool(QStringLiteral("indi_setprop"),
                 {QStringLiteral("-p"), QString::number(m_port),
                  m_device + QStringLiteral(".CONNECTION.CONNECT=On")});
    }
    return {};
}

void IndiServerFixture::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
}

QMap<QString, QString> IndiServerFixture::property(const QString &name) const
{
    const QString prefix = m_device + QLatin1Char('.') + name + QLatin1Char('.');
    const QString output = run_tool(QStringLiteral("indi_getprop"),
                                    {QStringLiteral("-p"), QString::number(m_port),
                                     QStringLiteral("-t"), QStringLiteral("2"), prefix + '*'});
    QMap<QString, QString> elements;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(prefix) && equals > prefix.size())
            elements.insert(line.mid(prefix.size(), equals - prefix.size()), line.mid(equals + 1));
    }
    return elements;
}

bool IndiServerFixture::waitFor(const QString &property, const QString &element,
                                const QString &value, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (this->property(property).value(element) == value)
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMs);
    return false;
}
