/*
 * Runs a real indiserver on a local port with its drivers, and returns from start() once they are
 * connected or with the reason they are not. Drivers are given either on the command line or, when
 * each needs its own device name, through a FIFO after the server listens. Properties are read
 * over a new socket for each query and set with the indi_setprop tool, so the fixture keeps no
 * client state of its own. The temporary folder holds the drivers' home, the local socket and the
 * FIFO.
 */
#include "indiserverfixture.h"

#include "boundedwait.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamReader>

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int START_TIMEOUT_MS = 15000;

// Port 0 lets the kernel choose. The probe closes on return, which frees the number for
// indiserver.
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

// Bounded: after 10 s the tool is killed and given 1 s to end. What it printed is returned even if
// it failed.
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
    // The search starts at the first "</def", often an element's "</defNumber>", and runs on to
    // the "Vector>" that closes the whole vector; the 7 below is the length of "Vector>". An empty
    // answer leaves nothing to parse and gives an empty map.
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

// The first driver becomes the device that property() and set_property() address; an empty list
// gives a default one.
IndiServerFixture::IndiServerFixture(QList<NamedDriver> drivers)
    : m_device(drivers.value(0).device), m_named(std::move(drivers))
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
    // Chosen once, so a server started again after stop() listens on the same port.
    if (m_port == 0)
        m_port = free_port();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Serial drivers pick their kind of mount from their own name; only the simulator is renamed.
    // Named drivers are named one by one: INDIDEV would name them all alike.
    if (m_serial_port.isEmpty() && m_named.isEmpty())
        env.insert(QStringLiteral("INDIDEV"), m_device);
    // Drivers keep their park state and settings in ~/.indi: a home of its own, so that a
    // mount parked by anything else on this machine never reaches a test, nor ours anything else.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    // Inserted last, so a test's variables override those set above, HOME included.
    for (auto it = m_driver_environment.cbegin(); it != m_driver_environment.cend(); ++it)
        env.insert(it.key(), it.value());
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    // The local socket also lives in the temporary folder, so servers running side by side do not
    // meet on a shared path.
    QStringList arguments{QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-u"),
                          m_dir.filePath(QStringLiteral("indiserver"))};
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    if (!m_named.isEmpty()) {
        // Must exist before indiserver is started with its path. One left by an earlier start is
        // used again.
        if (!QFile::exists(fifo) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return QStringLiteral("no FIFO for indiserver");
        arguments << QStringLiteral("-f") << fifo;
    } else {
        arguments << m_driver;
    }
    m_server.start(QStringLiteral("indiserver"), arguments);
    if (!m_server.waitForStarted(5000))
        return QStringLiteral("indiserver did not start: ") + m_server.errorString();

    QElapsedTimer timer;
    timer.start();
    while (!accepts_connections(m_port)) {
        // Gives up at once when the server has exited, for example because the port was taken,
        // instead of waiting out the timeout.
        if (timer.elapsed() > START_TIMEOUT_MS || m_server.state() != QProcess::Running)
            return QStringLiteral("indiserver is not listening on port %1").arg(m_port);
        QThread::msleep(50);
    }
    if (!m_named.isEmpty())
        return _start_named_drivers();
    return _connect();
}

// indiserver reads its FIFO once it listens; each line starts one driver under its own name.
QString IndiServerFixture::_start_named_drivers()
{
    const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("fifo")));
    // With O_NONBLOCK, opening for writing fails when nobody reads the FIFO, where a plain open
    // would block the test.
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("indiserver does not read its FIFO");
    QByteArray commands;
    for (const NamedDriver &driver : qAsConst(m_named))
        commands +=
            QStringLiteral("start %1 -n \"%2\"\n").arg(driver.program, driver.device).toUtf8();
    // A partial write counts as a failure, as the last driver's line could be cut short.
    const bool written =
        ::write(fd, commands.constData(), size_t(commands.size())) == commands.size();
    ::close(fd);
    if (!written)
        return QStringLiteral("the FIFO took no commands");
    return _connect_named();
}

QString IndiServerFixture::_connect_named()
{
    // One timer for all drivers: the time the first one takes is missing for the others.
    QElapsedTimer timer;
    timer.start();
    for (const NamedDriver &driver : qAsConst(m_named)) {
        // Both are needed: CONNECT must be On, and the property the test relies on must be
        // defined.
        while (property_of(driver.device, driver.ready_property).isEmpty() ||
               property_of(driver.device, QStringLiteral("CONNECTION"))
                       .value(QStringLiteral("CONNECT")) != "On") {
            if (timer.elapsed() > START_TIMEOUT_MS)
                return QStringLiteral("%1 did not connect").arg(driver.device);
            // Repeated each round, since a request sent before the driver has defined CONNECTION
            // has no effect.
            set_property_of(driver.device, QStringLiteral("CONNECTION.CONNECT=On"));
            QThread::msleep(100);
        }
    }
    return {};
}

// The telescope properties exist only once the driver is connected.
QString IndiServerFixture::_connect()
{
    QElapsedTimer timer;
    timer.start();
    if (!m_serial_port.isEmpty()) {
        // The port can be set only after the driver has defined the property, so wait for that
        // first.
        while (property(QStringLiteral("DEVICE_PORT")).isEmpty()) {
            if (timer.elapsed() > START_TIMEOUT_MS)
                return QStringLiteral("the driver defined no serial port");
            QThread::msleep(50);
        }
        // Only the given port: searching others would find nothing and take long.
        set_property(QStringLiteral("DEVICE_AUTO_SEARCH.INDI_ENABLED=Off;INDI_DISABLED=On"));
        // Before CONNECT is requested below, as the driver opens its port on connecting.
        set_property(QStringLiteral("DEVICE_PORT.PORT=") + m_serial_port);
    }
    // The same test as for named drivers, on the time left after the port was set.
    while (property(m_ready_property).isEmpty() ||
           property(QStringLiteral("CONNECTION")).value(QStringLiteral("CONNECT")) != "On") {
        if (timer.elapsed() > START_TIMEOUT_MS)
            return QStringLiteral("%1 did not connect").arg(m_device);
        set_property(QStringLiteral("CONNECTION.CONNECT=On"));
        QThread::msleep(100);
    }
    return {};
}

// Replaces the variables given earlier. They reach the drivers at the next start(), not a server
// already running.
void IndiServerFixture::set_driver_environment(const QMap<QString, QString> &variables)
{
    m_driver_environment = variables;
}

// Stops indiserver's own process only. The kernel can still complete new connections to the
// listening port, but they get no answer until resume().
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
    return property_of(m_device, name);
}

// Maps element names to their texts; empty when the server cannot be reached or the property is
// not defined.
QMap<QString, QString> IndiServerFixture::property_of(const QString &device,
                                                      const QString &name) const
{
    return parse_vector(_definition(device, name));
}

QString IndiServerFixture::property_state(const QString &name) const
{
    return property_state_of(m_device, name);
}

// The state is an attribute of the vector itself, so the outermost element is enough and its
// children are not read.
QString IndiServerFixture::property_state_of(const QString &device, const QString &name) const
{
    QXmlStreamReader xml(_definition(device, name));
    if (!xml.readNextStartElement())
        return {};
    return xml.attributes().value(QLatin1String("state")).toString();
}

QByteArray IndiServerFixture::_definition(const QString &device, const QString &name) const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(2000))
        return {};
    // A device name may hold characters such as '&' or quotes, which would break the XML attribute
    // if not escaped.
    socket.write(QStringLiteral("<getProperties version=\"1.7\" device=\"%1\" name=\"%2\"/>\n")
                     .arg(device.toHtmlEscaped(), name)
                     .toUtf8());
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // Matches only a vector's closing tag: "</defNumber>" does not end the wait,
    // "</defNumberVector>" does. The server sends nothing for an undefined property, so asking for
    // one takes the full 2 s.
    while (!QRegularExpression(QStringLiteral("</def\\w+Vector>")).match(answer).hasMatch() &&
           timer.elapsed() < 2000) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
    }
    return answer;
}

void IndiServerFixture::set_property(const QString &assignment) const
{
    set_property_of(m_device, assignment);
}

// Builds arguments such as "Mount.CONNECTION.CONNECT=On". The tool's output is dropped, so a
// caller learns whether the value was taken only by reading it back.
void IndiServerFixture::set_property_of(const QString &device, const QString &assignment) const
{
    run_tool(QStringLiteral("indi_setprop"), {QStringLiteral("-p"), QString::number(m_port),
                                              device + QLatin1Char('.') + assignment});
}

bool IndiServerFixture::wait_for(const QString &property, const QString &element,
                                 const QString &value, int timeout_ms) const
{
    // The parameter hides the method, hence this->. A missing element reads as a null string,
    // which equals an empty value. The timeout is checked between queries, so a slow last one can
    // overrun it.
    return wait_until([&] { return this->property(property).value(element) == value; }, timeout_ms);
}
