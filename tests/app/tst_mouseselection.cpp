// The window's side of choosing the mouse: the three outcomes of a detection, what is saved, and
// a real detection on a machine that has no input devices at all.
#include "app/ulvasproxygui.h"
#include "input/evdevlibrary.h"
#include "input/mousedetectthread.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "windowtest.h"
#include "workingdirectory.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Checks what the window shows and saves once a mouse detection has ended. outcomes() puts the
// button into its busy state and calls the result handlers directly, with no worker running; the
// last test clicks the real button and lets a worker report. m_answerer records and answers the
// message boxes, so a modal one does not hold up the test, and m_dir gives the content of
// config.ini. init() opens the window with event3 as the chosen mouse, so event3 at the end of a
// test means that the choice was left alone.
const QString IDLE_TEXT = QStringLiteral("Külső egér kiválasztása");
// outcomes() puts this on the button first, so that finding IDLE_TEXT afterwards proves the
// handler restored it.
const QString DETECTING_TEXT = QStringLiteral("Kattints a kívánt egérrel... (15 mp)");

} // namespace

class MouseSelectionTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    void init() { open_window(QStringLiteral("EQ6 Mount"), QStringLiteral("/dev/input/event3")); }
    void cleanup() { close_window(); }

    void outcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("mousePath");

        QTest::newRow("a click chooses the mouse")
            << "detected"
            << "Siker"
            << "Egér kiválasztva:\n/dev/input/event7" << int(QMessageBox::Information)
            << "/dev/input/event7";
        QTest::newRow("no click keeps the old mouse")
            << "timeout"
            << "Időtúllépés"
            << "Nem érkezett kattintás. Próbáld újra!" << int(QMessageBox::Warning)
            << "/dev/input/event3";
        QTest::newRow("a failure is shown as sent")
            << "error"
            << "Hiba"
            << "Nem található egyetlen egér sem a rendszerben!" << int(QMessageBox::Critical)
            << "/dev/input/event3";
    }

    void outcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, mousePath);
        const QString stored_before = m_dir->configText();
        m_window->btn_detect_mouse->setEnabled(false);
        m_window->btn_detect_mouse->setText(DETECTING_TEXT);

        // For a failure the text column is both what is sent and what the box must show, which
        // pins that the message passes unchanged.
        if (outcome == "detected")
            m_window->on_mouse_detected(QStringLiteral("/dev/input/event7"));
        else if (outcome == "timeout")
            m_window->on_mouse_detect_timeout();
        else
            m_window->on_mouse_detect_error(text);

        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(m_answerer->boxes[0].title, title);
        QCOMPARE(m_answerer->boxes[0].text, text);
        QCOMPARE(int(m_answerer->boxes[0].icon), icon);
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QCOMPARE(m_window->btn_detect_mouse->text(), IDLE_TEXT);
        QCOMPARE(m_window->mouse_path, mousePath);
        QCOMPARE(m_window->lbl_mouse_hwid->text(),
                 QStringLiteral("Kiválasztott eszköz path:\n") + mousePath);
        // The same green in every row, because a mouse is still chosen after a timeout or a
        // failure: the old one.
        QCOMPARE(m_window->lbl_mouse_hwid->styleSheet(),
                 QStringLiteral("color: #a6e3a1; font-size: 11px;"));
        // Only a detection may write the file; its exact content is checked in the tests below.
        if (outcome != "detected")
            QCOMPARE(m_dir->configText(), stored_before);
    }

    // The file gets the device name of the last start attempt that got past the name check,
    // not what the field holds now.
    void detection_saves_the_proxys_device_name()
    {
        m_window->txt_device_name->setText(QStringLiteral(" Other Mount "));
        // The start gets past the name check, which takes the name without its outer spaces, and
        // then ends at the port with one box.
        m_window->txt_port->setText(QStringLiteral("no port"));
        m_window->toggle_proxy();
        QCOMPARE(m_answerer->boxes.size(), 1);
        m_window->txt_device_name->setText(QStringLiteral("Typed Later"));

        m_window->on_mouse_detected(QStringLiteral("/dev/input/event12"));
        // Compares the whole file, so the order of the keys and the closing blank line are fixed
        // too. "Typed Later" must not appear in it.
        QCOMPARE(m_dir->configText(),
                 QStringLiteral("[Settings]\ndevice_name = Other Mount\nexternal_mouse_path = "
                                "/dev/input/event12\n\n"));
    }

    void detection_red_label_turns_green()
    {
        m_dir->writeConfig(QStringLiteral("EQ6 Mount"), QString());
        // A second window, built after the file was rewritten with an empty path, so it starts
        // with no mouse chosen and the label in red.
        UlvasProxyGUI window;
        QCOMPARE(window.lbl_mouse_hwid->styleSheet(),
                 QStringLiteral("color: #f38ba8; font-size: 11px;"));
        window.on_mouse_detected(QStringLiteral("/dev/input/event2"));
        QCOMPARE(window.lbl_mouse_hwid->styleSheet(),
                 QStringLiteral("color: #a6e3a1; font-size: 11px;"));
        QCOMPARE(m_dir->configText(),
                 QStringLiteral("[Settings]\ndevice_name = EQ6 Mount\nexternal_mouse_path = "
                                "/dev/input/event2\n\n"));
    }

    void unwritable_settings_warn_before_success()
    {
        QVERIFY(QFile::remove(QStringLiteral("config.ini")));
        // A directory in the file's place cannot be opened for writing even by root, whom file
        // permissions would not stop.
        QVERIFY(QDir().mkdir(QStringLiteral("config.ini")));
        m_window->on_mouse_detected(QStringLiteral("/dev/input/event7"));
        // The warning comes first and the success still follows: the mouse counts for this run
        // although it could not be saved.
        QCOMPARE(m_answerer->titles(), QStringList({"Figyelem", "Siker"}));
        QCOMPARE(m_window->mouse_path, QStringLiteral("/dev/input/event7"));
    }

    // This machine has no /dev/input: a real detection reports that no mouse exists.
    void real_detection_without_devices()
    {
        if (QDir(QStringLiteral("/dev/input")).exists())
            QSKIP("this machine has input devices");
        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        // The click creates the worker before it returns, so it can be looked at before its report
        // arrives.
        QVERIFY(m_window->detect_thread);
        QCOMPARE(m_window->detect_thread->timeout_sec, 15);
        // The worker's report reaches the window through the event loop, which this wait keeps
        // running.
        QVERIFY(m_answerer->waitForBoxes(1));
        QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("Hiba"));
        QCOMPARE(m_answerer->boxes[0].text,
                 QStringLiteral("Nem található egyetlen egér sem a rendszerben!"));
        QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Critical);
        QVERIFY(m_window->btn_detect_mouse->isEnabled());
        QCOMPARE(m_window->btn_detect_mouse->text(), IDLE_TEXT);
        // A failed detection leaves the mouse chosen earlier in place.
        QCOMPARE(m_window->mouse_path, QStringLiteral("/dev/input/event3"));

        // Trying again at once works the same way, with a new worker.
        MouseDetectThread *first = m_window->detect_thread;
        QTest::mouseClick(m_window->btn_detect_mouse, Qt::LeftButton);
        QVERIFY(m_window->detect_thread != first);
        QVERIFY(m_answerer->waitForBoxes(2));
        QCOMPARE(m_answerer->boxes[1].title, QStringLiteral("Hiba"));
    }

private:
};

QTEST_MAIN(MouseSelectionTest)
#include "tst_mouseselection.moc"
