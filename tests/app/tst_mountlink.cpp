// What the window tells about the mount at the start of control and while commands go out, with
// the real simulator. The worker cannot find its mouse here; commands are driven through it
// directly once it has ended.
#include "closedport.h"
#include "evdevlibrary.h"
#include "indiserverfixture.h"
#include "inputevent.h"
#include "mousecapturethread.h"
#include "ulvasmountproxy.h"
#include "ulvasproxygui.h"
#include "windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <linux/input-event-codes.h>

namespace {

const QString GONE_MOUSE = QStringLiteral("/dev/input/event99");
const QString TRACKING_ON = QStringLiteral("Követés (Tracking): BEKAPCSOLVA");
const QString TRACKING_OFF = QStringLiteral("Követés (Tracking): KIKAPCSOLVA");

bool set_property(const IndiServerFixture &server, const QString &property, const QString &element)
{
    return QProcess::execute(
               QStringLiteral("indi_setprop"),
               {QStringLiteral("-p"), QString::number(server.port()),
                QStringLiteral("%1.%2.%3=On").arg(server.deviceName(), property, element)}) == 0;
}

} // namespace

class MountLinkTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    void init() { open_window(); }
    void cleanup() { close_window(); }

    void testTrackingStartsFromTheMount_data()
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

    void testTrackingStartsFromTheMount()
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
        QVERIFY(server.waitFor(property, before, QStringLiteral("On")));

        _start(server.port());
        QCOMPARE(m_window->lbl_tracking->text(), line);

        _wheel_click();
        QVERIFY(server.waitFor(property, afterClick, QStringLiteral("On")));
        QCOMPARE(m_window->lbl_tracking->text(), lineAfterClick);
    }

private:
    // Starts control; the worker ends at once for want of a mouse.
    void _start(quint16 port)
    {
        m_window->mouse_path = GONE_MOUSE;
        m_window->txt_port->setText(QString::number(port));
        m_window->toggle_proxy();
        QVERIFY(m_window->mouse_thread);
        QVERIFY(m_window->mouse_thread->wait(10000));
        QVERIFY(m_answerer->waitForBoxes(1));
    }

    void _wheel_click()
    {
        m_window->mouse_thread->_handle_event({EV_KEY, BTN_MIDDLE, 1});
        m_window->mouse_thread->_handle_event({EV_KEY, BTN_MIDDLE, 0});
    }
};

QTEST_MAIN(MountLinkTest)
#include "tst_mountlink.moc"
