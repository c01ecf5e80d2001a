// What the window tells about the mount at the start of control and while commands go out, with
// the real simulator. The worker cannot find its mouse here; commands are driven through it
// directly once it has ended.
#include "app/ulvasproxygui.h"
#include "closedport.h"
#include "control/mousecapturethread.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "input/inputevent.h"
#include "mount/ulvasmountproxy.h"
#include "windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <linux/input-event-codes.h>

namespace {

const QString GONE_MOUSE = QStringLiteral("/dev/input/event99");
const QString TRACKING_ON = QStringLiteral("Követés (Tracking): BEKAPCSOLVA");
const QString TRACKING_OFF = QStringLiteral("Követés (Tracking): KIKAPCSOLVA");
const QString GREEN = QStringLiteral("color: #a6e3a1; font-size: 11px;");
const QString RED = QStringLiteral("color: #f38ba8; font-size: 11px;");
const QString YELLOW = QStringLiteral("color: #f9e2af; font-size: 11px;");
const QString SERVER_RATES = QStringLiteral("Kapcsolat: OK – Slew Rate-ek a mechanikától");
const QString NO_ANSWER = QStringLiteral(
    "Nincs válasz a(z) 'Skywatcher Alt-Azz' eszköztől (elírás?) – alap Slew Rate-ek");
// PORT stands for the port of the row's server.
const QString UNREACHABLE =
    QStringLiteral("Szerver nem elérhető (127.0.0.1:PORT): Connection refused – alap Slew Rate-ek");

QString with_port(QString text, quint16 port)
{
    return text.replace(QLatin1String("PORT"), QString::number(port));
}

bool set_property(const IndiServerFixture &server, const QString &property, const QString &element)
{
    return QProcess::execute(
               QStringLiteral("indi_setprop"),
               {QStringLiteral("-p"), QString::number(server.port()),
                QStringLiteral("%1.%2.%3=On").arg(server.device_name(), property, element)}) == 0;
}

} // namespace

class MountLinkTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    void init() { open_window(); }
    void cleanup() { close_window(); }

    void tracking_starts_from_the_mount_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("afterClick");
        QTest::addColumn<QString>("lineAfterClick");
        QTest::newRow("tracking already on: the first click turns it off")
            << "TRACK_ON" << TRACKING_ON << "TRACK_OFF" << TRACKING_OFF;
        QTest::newRow("tracking off: the first click turns it on")
            << "TRACK_OFF" << TRACKING_OFF << "TRACK_ON" << TRACKING_ON;
    }

    void tracking_starts_from_the_mount()
    {
        QFETCH(QString, before);
        QFETCH(QString, line);
        QFETCH(QString, afterClick);
        QFETCH(QString, lineAfterClick);
        const QString property = QStringLiteral("TELESCOPE_TRACK_STATE");
        IndiServerFixture server;
        const QString failure = server.start();
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
        QVERIFY(set_property(server, property, before));
        QVERIFY(server.wait_for(property, before, QStringLiteral("On")));

        _start(server.port());
        QCOMPARE(m_window->lbl_tracking->text(), line);

        _wheel_click();
        QVERIFY(server.wait_for(property, afterClick, QStringLiteral("On")));
        QCOMPARE(m_window->lbl_tracking->text(), lineAfterClick);
    }

    // Each row: how control starts -> what the line tells then, and what it returns to once a
    // command went through after one that could not be sent.
    void status_line_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("textAfterFailure");
        QTest::addColumn<QString>("styleAfterFailure");
        QTest::newRow("simulator: its rates")
            << "simulator"
            << "Skywatcher Alt-Az" << SERVER_RATES << GREEN << SERVER_RATES << GREEN;
        QTest::newRow("wrong device name: the likely typo")
            << "simulator"
            << "Skywatcher Alt-Azz" << NO_ANSWER << YELLOW << NO_ANSWER << YELLOW;
        QTest::newRow("closed port: not reachable, then reachable")
            << "closed port"
            << "Skywatcher Alt-Az" << UNREACHABLE << RED
            << QStringLiteral("Szerver elérhető (127.0.0.1:PORT) – alap Slew Rate-ek") << YELLOW;
    }

    // A command that cannot be sent shows the failure with the address; the next one that goes
    // through restores the line. The worker reports changes only, not every command.
    void status_line()
    {
        QFETCH(QString, start);
        QFETCH(QString, device);
        QFETCH(QString, text);
        QFETCH(QString, style);
        QFETCH(QString, textAfterFailure);
        QFETCH(QString, styleAfterFailure);
        IndiServerFixture server;
        const QString failure = server.start();
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
        const ClosedPort closed;
        m_window->txt_device_name->setText(device);
        const quint16 port = start == "closed port" ? closed.port() : server.port();
        _start(port);
        QCOMPARE(m_window->lbl_link->text(), with_port(text, port));
        QCOMPARE(m_window->lbl_link->styleSheet(), style);
        QSignalSpy reports(m_window->mouse_thread(), &MouseCaptureThread::link_status_changed);

        // The proxy pointed elsewhere behind the window's back; the window names the server
        // control started on.
        m_window->proxy->indi_port = closed.port();
        _send(BTN_LEFT, 1);
        QCOMPARE(
            m_window->lbl_link->text(),
            QStringLiteral("Parancs nem ment el (127.0.0.1:%1): Connection refused").arg(port));
        QCOMPARE(m_window->lbl_link->styleSheet(), RED);
        _send(BTN_LEFT, 0);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.at(0), (QVariantList{false, QStringLiteral("Connection refused")}));

        m_window->proxy->indi_port = server.port();
        _send(BTN_RIGHT, 1);
        QCOMPARE(m_window->proxy->last_send_error, QString());
        // A server passes nothing on for a device it does not know.
        if (device == server.device_name())
            QVERIFY(server.wait_for(QStringLiteral("TELESCOPE_MOTION_WE"),
                                    QStringLiteral("MOTION_EAST"), QStringLiteral("On")));
        QCOMPARE(m_window->lbl_link->text(), with_port(textAfterFailure, port));
        QCOMPARE(m_window->lbl_link->styleSheet(), styleAfterFailure);
        _send(BTN_RIGHT, 0);
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(1), (QVariantList{true, QString()}));
    }

private:
    void _send(quint16 button, qint32 value)
    {
        m_window->mouse_thread()->handle_event({EV_KEY, button, value});
    }

    // Starts control; the worker ends at once for want of a mouse.
    void _start(quint16 port)
    {
        m_window->mouse_path = GONE_MOUSE;
        m_window->txt_port->setText(QString::number(port));
        m_window->toggle_proxy();
        QVERIFY(m_window->mouse_thread());
        QVERIFY(m_window->mouse_thread()->wait(10000));
        QVERIFY(m_answerer->waitForBoxes(1));
    }

    void _wheel_click()
    {
        m_window->mouse_thread()->handle_event({EV_KEY, BTN_MIDDLE, 1});
        m_window->mouse_thread()->handle_event({EV_KEY, BTN_MIDDLE, 0});
    }
};

QTEST_MAIN(MountLinkTest)
#include "tst_mountlink.moc"
