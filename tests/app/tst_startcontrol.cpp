// Starting and stopping control on a machine without input devices: the checks, their order,
// what is saved, the discovery and the end of a worker that cannot find its mouse.
#include "app/ulvasproxygui.h"
#include "closedport.h"
#include "control/mousecapturethread.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "windowtest.h"
#include "workingdirectory.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts that pass all checks use this path and count on the worker failing to open it; that
// failure is how they end without a stop.
const QString GONE_MOUSE = QStringLiteral("/dev/input/event99");
const QString MOUSE_MISSING =
    QStringLiteral("A kiválasztott egér nem található (/dev/input/event* hiba).\nEllenőrizd a "
                   "csatlakozást!");

// Gives the whole expected text of config.ini, not a part of it, so an added key, another order or
// a missing blank line at the end fails the comparison. Host and port are not in it. Both values
// go into one arg() call, so a "%2" inside a device name would not be replaced in turn.
QString config_for(const QString &device, const QString &mouse)
{
    return QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n\n")
        .arg(device, mouse);
}

} // namespace

class StartControlTest final : public WindowTest
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first init(), so the flag is set before a window is
    // opened.
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    // Runs before each test and each data row, so a row never sees the fields, boxes or settings
    // of the row before it.
    void init() { open_window(); }
    void cleanup() { close_window(); }

    // The rows fix the order of the checks: the early ones are wrong in several ways at once, and
    // the one message expected tells which check came first.
    void failed_check_stops_the_start_data()
    {
        QTest::addColumn<QString>("mouse");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saved");

        const QString no_mouse_text = QStringLiteral(
            "Előbb válaszd ki a 'Külső egér kiválasztása' gombbal, melyik egeret szeretnéd a "
            "távcső vezérlésére fenntartani!");
        // Mouse, name and port are all wrong here; only the mouse is reported.
        QTest::newRow("no mouse is checked before the device name")
            << ""
            << "  "
            << "bad"
            << "Nincs egér kiválasztva" << no_mouse_text << false;
        // The port is wrong too, but the name is reported and nothing is saved, so the name check
        // stands before both the saving and the port check.
        QTest::newRow("blank device name is checked before saving")
            << GONE_MOUSE << " \t "
            << "bad"
            << "Figyelem"
            << "Kérlek adj meg egy érvényes INDI mechanika nevet!" << false;
        // The name has blanks around it, while the file and the proxy must hold "Other Mount":
        // trimming comes before saving.
        QTest::newRow("letter among the port digits, after saving")
            << GONE_MOUSE << "  Other Mount "
            << "76a4"
            << "Figyelem"
            << "Érvénytelen Port szám!" << true;
        QTest::newRow("empty port, after saving") << GONE_MOUSE << "Other Mount"
                                                  << ""
                                                  << "Figyelem"
                                                  << "Érvénytelen Port szám!" << true;
        // Equal in value to the default port, yet refused: the text must be a whole number, not
        // just a number with a whole value.
        QTest::newRow("port with a fraction") << GONE_MOUSE << "Other Mount"
                                              << "7624.0"
                                              << "Figyelem"
                                              << "Érvénytelen Port szám!" << true;
    }

    void failed_check_stops_the_start()
    {
        QFETCH(QString, mouse);
        QFETCH(QString, device);
        QFETCH(QString, port);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, saved);
        m_window->mouse_path = mouse;
        m_window->txt_device_name->setText(device);
        m_window->txt_host->setText(QStringLiteral("  192.0.2.7 "));
        m_window->txt_port->setText(port);

        // The checks run inside the click, so their box is already recorded when it returns. Boxes
        // from the worker come later and need waitForBoxes().
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);

        // Exactly one box: the first failed check ends the start, and no later check adds its own.
        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(m_answerer->boxes[0].title, title);
        QCOMPARE(m_answerer->boxes[0].text, text);
        QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Warning);
        QVERIFY(!m_window->mouse_thread());
        // The direction label still has its first text, not the one shown after control has ended,
        // because no control ever ran.
        _verifyStoppedLook(QStringLiteral("Irány: ÁLL (Stop)"));
        // The fields keep what was typed.
        QCOMPARE(m_window->txt_device_name->text(), device);
        // Holds for the saved rows as well: name and host have reached the proxy by then, but a
        // refused port leaves the old one in place.
        QCOMPARE(m_window->proxy->indi_port, 7624);
        if (saved) {
            QCOMPARE(m_dir->configText(), config_for(QStringLiteral("Other Mount"), mouse));
            QCOMPARE(m_window->proxy->device_name, QStringLiteral("Other Mount"));
            QCOMPARE(m_window->proxy->indi_host, QStringLiteral("192.0.2.7"));
        } else {
            // The name is relative, so this looks in the current directory. The proxy must also
            // still have the values it had before the click.
            QVERIFY(!QFile::exists(QStringLiteral("config.ini")));
            QCOMPARE(m_window->proxy->device_name, QStringLiteral("Skywatcher Alt-Az"));
            QCOMPARE(m_window->proxy->indi_host, QStringLiteral("127.0.0.1"));
        }
    }

    void port_is_a_whole_number_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("port");
        QTest::newRow("blanks around are dropped") << " 7624 " << qint64(7624);
        QTest::newRow("plus sign allowed") << "+7625" << qint64(7625);
        // Above 65535, the highest TCP port, but the start takes it over unchanged and goes on to
        // the worker.
        QTest::newRow("range is not checked here") << "70000" << qint64(70000);
    }

    void port_is_a_whole_number()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, port);
        m_window->mouse_path = GONE_MOUSE;
        m_window->txt_port->setText(typed);
        m_window->toggle_proxy();
        QCOMPARE(m_window->proxy->indi_port, port);
        QVERIFY(m_window->mouse_thread());
        QCOMPARE(m_window->txt_port->text(), typed);
        // The worker's box is awaited here so that it belongs to this row and does not turn up
        // while the window is being closed.
        QVERIFY(m_answerer->waitForBoxes(1));
        QCOMPARE(m_answerer->boxes[0].text, MOUSE_MISSING);
    }

    // With the server down the start still goes through: default rates, then the worker, which
    // on this machine cannot find its mouse and ends; the window returns to the stopped look.
    void server_down_falls_back_and_failed_worker_ends_control()
    {
        m_window->mouse_path = GONE_MOUSE;
        // Stays in scope to the end of the test, because the second start below uses the same
        // port.
        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));
        m_window->txt_device_name->setText(QStringLiteral(" EQ Mount "));
        m_window->toggle_proxy();

        QCOMPARE(m_window->lbl_slew_name->text(), QStringLiteral("2x (Centering)"));
        QCOMPARE(m_window->proxy->slew_rates,
                 QStringList({"1x (Guide)", "2x (Centering)", "3x (Find)", "4x (Max)"}));
        QVERIFY(m_window->mouse_thread());
        QCOMPARE(m_window->mouse_thread()->target_device_path, GONE_MOUSE);
        QCOMPARE(m_dir->configText(), config_for(QStringLiteral("EQ Mount"), GONE_MOUSE));
        // Must come before waitForBoxes(): the running look lasts only until the window handles
        // the end of the worker.
        _verifyRunningLook();
        QVERIFY(!QApplication::overrideCursor());

        QVERIFY(m_answerer->waitForBoxes(1));
        QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("Hiba"));
        QCOMPARE(m_answerer->boxes[0].text, MOUSE_MISSING);
        // An error of the worker is Critical, while a failed check before the start is only a
        // Warning.
        QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!m_window->control_running());
        _verifyStoppedLook(QStringLiteral("Irány: LEÁLLÍTVA"));

        // The next click goes through the start sequence again, with a new worker.
        MouseCaptureThread *first = m_window->mouse_thread();
        // Set up before the click, since the old worker may be destroyed at any time once the
        // second start begins.
        QSignalSpy destroyed(first, &QObject::destroyed);
        QTest::mouseClick(m_window->btn_toggle, Qt::LeftButton);
        QVERIFY(m_window->mouse_thread() != first);
        QVERIFY(m_answerer->waitForBoxes(2));
        QCOMPARE(m_answerer->boxes[1].text, MOUSE_MISSING);
        // If the signal already came during waitForBoxes(), wait() sees no new one and gives
        // false; the count then decides.
        QVERIFY(destroyed.wait(5000) || destroyed.count() == 1);
    }

    void discovery_shows_the_servers_own_rate()
    {
        IndiServerFixture server;
        // start() returns the reason of a failure; an empty string means that the server is
        // running.
        const QString failure = server.start();
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
        m_window->mouse_path = GONE_MOUSE;
        m_window->txt_port->setText(QString::number(server.port()));
        m_window->toggle_proxy();
        // The simulator starts at its third rate, whose label is its own.
        QCOMPARE(m_window->lbl_slew_name->text(), QStringLiteral("Find"));
        // The third name is "3x" while the label shows "Find", so the two texts are kept apart:
        // names here, labels on the window.
        QCOMPARE(m_window->proxy->slew_rate_names, QStringList({"1x", "2x", "3x", "4x"}));
        QVERIFY(m_answerer->waitForBoxes(1));
    }

    void unwritable_settings_warn_and_control_still_starts()
    {
        // A directory in the place of the file cannot be opened for writing, whatever rights the
        // user of the test has.
        QVERIFY(QDir().mkdir(QStringLiteral("config.ini")));
        m_window->mouse_path = GONE_MOUSE;
        const ClosedPort closed;
        m_window->txt_port->setText(QString::number(closed.port()));
        m_window->toggle_proxy();
        QVERIFY(m_window->mouse_thread());
        // The first box comes from saving, which is done before the worker exists, and the second
        // from the worker, so their order is fixed.
        QVERIFY(m_answerer->waitForBoxes(2));
        QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("Figyelem"));
        QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Warning);
        QVERIFY(m_answerer->boxes[0].text.contains(QLatin1String("config.ini")));
        QCOMPARE(m_answerer->boxes[1].text, MOUSE_MISSING);
    }

    // The discovery blocks the window; meanwhile the pointer shows that it is busy. The server
    // looks at the cursor while it holds the query's connection, when the window's thread waits
    // for the answer and cannot touch the cursor.
    void wait_cursor_while_discovering()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        // Qt makes its listening sockets non-blocking. With the flag cleared, accept() in the
        // thread waits for the window to connect; otherwise it could return at once with no
        // connection.
        const int listen_fd = int(listener.socketDescriptor());
        ::fcntl(listen_fd, F_SETFL, ::fcntl(listen_fd, F_GETFL) & ~O_NONBLOCK);
        // Written by the server thread and read by the test; -1 would mean that no cursor was
        // looked at.
        std::atomic<int> shape_seen{-1};
        std::thread server([&] {
            const int client = ::accept(listen_fd, nullptr, nullptr);
            char query[512];
            ::recv(client, query, sizeof query, 0);
            const QCursor *cursor = QGuiApplication::overrideCursor();
            // No override cursor is recorded as the arrow, so a missing wait cursor fails the
            // comparison below.
            shape_seen = cursor ? int(cursor->shape()) : int(Qt::ArrowCursor);
            ::close(client);
        });
        m_window->mouse_path = GONE_MOUSE;
        m_window->txt_port->setText(QString::number(listener.serverPort()));
        m_window->toggle_proxy();
        // Joined before the listener closes, as the thread uses its descriptor, and before
        // shape_seen is read, so the value is final.
        server.join();
        // The window's watch connects next; this blocking listener must not take it.
        listener.close();
        QCOMPARE(shape_seen.load(), int(Qt::WaitCursor));
        QVERIFY(!QGuiApplication::overrideCursor());
        // The connection was closed without an answer, which leads to the same default rate as a
        // server that is down.
        QCOMPARE(m_window->lbl_slew_name->text(), QStringLiteral("2x (Centering)"));
        QVERIFY(m_answerer->waitForBoxes(1));
    }

    void esc_without_control_does_nothing()
    {
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(!m_window->mouse_thread());
        _verifyStoppedLook(QStringLiteral("Irány: ÁLL (Stop)"));
        QVERIFY(m_answerer->boxes.isEmpty());
    }

private:
    // The direction is a parameter because the stopped look has two texts: one before any control,
    // another after control has ended.
    void _verifyStoppedLook(const QString &direction)
    {
        QCOMPARE(m_window->btn_toggle->text(), QStringLiteral("Vezérlés Indítása"));
        QCOMPARE(m_window->lbl_direction->text(), direction);
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QVERIFY(m_window->txt_device_name->isEnabled());
        QVERIFY(m_window->txt_host->isEnabled());
        QVERIFY(m_window->txt_port->isEnabled());
        QVERIFY(m_window->btn_toggle->isEnabled());
    }

    void _verifyRunningLook()
    {
        QCOMPARE(m_window->btn_toggle->text(),
                 QStringLiteral("Vezérlés Leállítása (Nyomj ESC-et!)"));
        QVERIFY(!m_window->btn_detect_mouse->isEnabled());
        QVERIFY(!m_window->txt_device_name->isEnabled());
        QVERIFY(!m_window->txt_host->isEnabled());
        QVERIFY(!m_window->txt_port->isEnabled());
        // The one control left enabled, since the same button also stops control.
        QVERIFY(m_window->btn_toggle->isEnabled());
    }
};

QTEST_MAIN(StartControlTest)
#include "tst_startcontrol.moc"
