// The device field offers the server's mounts: fetched off the window's thread when the user
// enters the field, kept when a server does not answer, never changing what was typed.
#include "app/devicepicker.h"
#include "app/ulvasproxygui.h"
#include "closedport.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "lateserver.h"
#include "mount/discovery/devicelistthread.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringListModel>
#include <QTest>

class DevicePickerTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EVDEV_AVAILABLE = EvdevLibrary::load();
        QVERIFY(m_server.start().isEmpty());
    }
    void init()
    {
        open_window(QStringLiteral("Typed Name"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_picker = m_window->findChild<DevicePicker *>();
        QVERIFY(m_picker);
    }
    void cleanup() { close_window(); }

    void entering_the_field_offers_the_servers_mount()
    {
        enter_device_field(m_server.port());
        QTRY_COMPARE_WITH_TIMEOUT(offered(), QStringList{m_server.device_name()}, 10000);
        QVERIFY(m_picker->completer()->popup()->isVisible());
        QCOMPARE(m_window->txt_device_name->text(), QStringLiteral("Typed Name"));

        // Picking the offered name puts it into the field.
        m_picker->completer()->popup()->setCurrentIndex(
            m_picker->completer()->completionModel()->index(0, 0));
        QTest::keyClick(m_picker->completer()->popup(), Qt::Key_Return);
        QCOMPARE(m_window->txt_device_name->text(), m_server.device_name());
    }

    void server_that_does_not_answer_keeps_field_and_list()
    {
        enter_device_field(m_server.port());
        QTRY_COMPARE_WITH_TIMEOUT(offered(), QStringList{m_server.device_name()}, 10000);

        const ClosedPort closed;
        QVERIFY(wait_for_fetch(closed.port()));
        QCOMPARE(offered(), QStringList{m_server.device_name()});
        QCOMPARE(m_window->txt_device_name->text(), QStringLiteral("Typed Name"));
    }

    // Entering the field again with the same host and port asks nothing; a new port asks again.
    void asks_only_when_host_or_port_changed()
    {
        QVERIFY(wait_for_fetch(m_server.port()));
        enter_device_field(m_server.port());
        QVERIFY(!m_picker->fetch());
        m_window->txt_host->setText(QStringLiteral(" localhost "));
        enter_device_field(m_server.port());
        QVERIFY(m_picker->fetch());
        QCOMPARE(m_picker->fetch()->host, QStringLiteral("localhost"));
    }

    // A server that was down at the first visit is asked again at the next one.
    void asks_again_after_a_failed_try()
    {
        LateServer server;
        QVERIFY(wait_for_fetch(server.port()));
        QVERIFY(server.open());
        enter_device_field(server.port());
        QVERIFY(m_picker->fetch());
        QList<QByteArray> queries;
        QElapsedTimer timer;
        timer.start();
        while (queries.isEmpty() && timer.elapsed() < 10000) {
            QTest::qWait(20);
            queries += server.take_messages();
        }
        QCOMPARE(queries.size(), 1);
        QVERIFY(wait_for_fetch_end());
    }

    // While control runs the field is disabled and nothing is fetched.
    void disabled_field_fetches_nothing()
    {
        m_window->txt_port->setText(QString::number(m_server.port()));
        m_window->txt_device_name->setEnabled(false);
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(m_window->txt_device_name, &focus);
        QVERIFY(!m_picker->fetch());
    }

private:
    void enter_device_field(quint16 port)
    {
        m_window->txt_port->setText(QString::number(port));
        m_window->txt_host->setFocus();
        QTRY_VERIFY(m_window->txt_host->hasFocus());
        m_window->txt_device_name->setFocus();
        QTRY_VERIFY(m_window->txt_device_name->hasFocus());
    }

    bool wait_for_fetch(quint16 port)
    {
        enter_device_field(port);
        if (!m_picker->fetch() || m_picker->fetch()->port != port)
            return false;
        return wait_for_fetch_end();
    }

    // The picker lets go of the fetch once its result has been handled.
    bool wait_for_fetch_end()
    {
        QElapsedTimer timer;
        timer.start();
        while (m_picker->fetch() && timer.elapsed() < 15000)
            QTest::qWait(20);
        return !m_picker->fetch();
    }

    QStringList offered() const
    {
        return qobject_cast<QStringListModel *>(m_picker->completer()->model())->stringList();
    }

    IndiServerFixture m_server;
    DevicePicker *m_picker = nullptr;
};

QTEST_MAIN(DevicePickerTest)
#include "tst_devicepicker.moc"
