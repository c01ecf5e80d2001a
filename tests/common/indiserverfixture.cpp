#include "indiserverfixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamReader>

#include <csignal>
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

// element name -> text of the first def*Vector in the answer
QMap<QString, QString> parse_vector(const QByteArray &answer)
{
    // A driver may send messages before the definition.
    const int start = qMax(0, answer.indexOf("<def"));
    const int end = answer.indexOf("Vector>", answer.indexOf("</def"));
    QXmlStreamReader xml(answer.mid(start, end + 7 - start));
    QMap<QString, QString> elements;
    if (!xml.readNextStartElement())
        return elements;
    while (xml.readNextStartElement()) {
        const QString element = xml.attributes().value(QLatin1String("name")).toString();
        elements.insert(element,
                        xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
    }
    return elements;
}

} // namespace

IndiServerFixture::IndiServerFixture(QString device_name) : m_device(std::move(device_name)) {}

IndiServerFixture::IndiServerFixture(QString device_name, QString driver, QString serial_port,
                                     QString ready_property)
    : m_device(std::move(device_name)), m_driver(std::move(driver)),
      m_serial_port(std::move(serial_port)), m_ready_property(std::move(ready_property))
{
}

IndiServerFixture::~IndiServerFixture()
{
    stop();
}

QString IndiServerFixture::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    if (m_port == 0)
        m_port = free_port();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Serial drivers pick their kind of mount from their own name; only the simulator is renamed.
    if (m_serial_port.isEmpty())
        env.insert(QStringLiteral("INDIDEV"), m_device);
    // Drivers keep their park state and settings in ~/.indi: a home of its own, so that a
    // mount parked by anything else on this machine never reaches a test, nor ours anything else.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    for (auto it = m_driver_environment.cbegin(); it != m_driver_environment.cend(); ++it)
        env.insert(it.key(), it.value());
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("indiserver"),
                   {QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-u"),
                    m_dir.filePath(QStringLiteral("indiserver")), m_driver});
    if (!m_server.waitForStarted(5000))
        return QStringLiteral("indiserver did not start: ") + m_server.errorString();

    QElapsedTimer timer;
    timer.start();
    while (!accepts_connections(m_port)) {
        if (timer.elapsed() > START_TIMEOUT_MS || m_server.state() != QProcess::Running)
            return QStringLiteral("indiserver is not listening on port %1").arg(m_port);
        QThread::msleep(50);
    }
    return _connect();
}

// The telescope properties exist only once the driver is connected.
QString IndiServerFixture::_connect()
{
    QElapsedTimer timer;
    timer.start();
    if (!m_serial_port.isEmpty()) {
        while (property(QStringLiteral("DEVICE_PORT")).isEmpty()) {
            if (timer.elapsed() > START_TIMEOUT_MS)
                return QStringLiteral("the driver defined no serial port");
            QThread::msleep(50);
        }
        // Only the given port: searching others would find nothing and take long.
        set_property(QStringLiteral("DEVICE_AUTO_SEARCH.INDI_ENABLED=Off;INDI_DISABLED=On"));
        set_property(QStringLiteral("DEVICE_PORT.PORT=") + m_serial_port);
    }
    while (property(m_ready_property).isEmpty() ||
           property(QStringLiteral("CONNECTION")).value(QStringLiteral("CONNECT")) != "On") {
        if (timer.elapsed() > START_TIMEOUT_MS)
            return QStringLiteral("%1 did not connect").arg(m_device);
        set_property(QStringLiteral("CONNECTION.CONNECT=On"));
        QThread::msleep(100);
    }
    return {};
}

void IndiServerFixture::set_driver_environment(const QMap<QString, QString> &variables)
{
    m_driver_environment = variables;
}

void IndiServerFixture::pause()
{
    ::kill(pid_t(m_server.processId()), SIGSTOP);
}

void IndiServerFixture::resume()
{
    ::kill(pid_t(m_server.processId()), SIGCONT);
}

void IndiServerFixture::stop()
{
    m_server.stop_group();
}

// Asks the server like any INDI client would and reads the definition back.
QMap<QString, QString> IndiServerFixture::property(const QString &name) const
{
    return parse_vector(_definition(name));
}

QString IndiServerFixture::property_state(const QString &name) const
{
    QXmlStreamReader xml(_definition(name));
    if (!xml.readNextStartElement())
        return {};
    return xml.attributes().value(QLatin1String("state")).toString();
}

QByteArray IndiServerFixture::_definition(const QString &name) const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(QStringLiteral("<getProperties version=\"1.7\" device=\"%1\" name=\"%2\"/>\n")
                     .arg(m_device.toHtmlEscaped(), name)
                     .toUtf8());
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!QRegularExpression(QStringLiteral("</def\\w+Vector>")).match(answer).hasMatch() &&
           timer.elapsed() < 2000) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
    }
    return answer;
}

void IndiServerFixture::set_property(const QString &assignment) const
{
    run_tool(QStringLiteral("indi_setprop"), {QStringLiteral("-p"), QString::number(m_port),
                                              m_device + QLatin1Char('.') + assignment});
}

bool IndiServerFixture::wait_for(const QString &property, const QString &element,
                                 const QString &value, int timeout_ms) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (this->property(property).value(element) == value)
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < timeout_ms);
    return false;
}
