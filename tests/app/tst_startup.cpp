// What the window shows before the user does anything: the mouse label from the settings and
// the one start-up notice, also on a machine without libevdev.
#include "app/ulvasproxygui.h"
#include "input/evdevlibrary.h"
#include "input/mouseaccess.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "workingdirectory.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <unistd.h>

// Writes a config file, constructs the real window on it and compares what the window shows
// straight after its constructor. init gives every test a new working directory and a new recorder
// of message boxes, and sets EVDEV_AVAILABLE from a real load. A test then writes its config, or
// overrides the flag, before it builds the window, because the checks run on the finished
// constructor. Message boxes are read from the recorder in the order they appeared.
class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        EVDEV_AVAILABLE = EvdevLibrary::load();
        m_dir = std::make_unique<WorkingDirectory>();
        m_answerer = std::make_unique<ModalAnswerer>();
    }
    void cleanup()
    {
        m_answerer.reset();
        m_dir.reset();
        // without_libevdev leaves the flag false after a failed load, so the default library is
        // loaded again and the flag follows its result.
        EVDEV_AVAILABLE = EvdevLibrary::load();
    }

    void mouse_label_from_settings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::newRow("stored path is green") << "/dev/input/event5"
                                              << "Kiválasztott eszköz path:\n/dev/input/event5"
                                              << "color: #a6e3a1; font-size: 11px;";
        QTest::newRow("no stored path is red") << ""
                                               << "Nincs külső egér kiválasztva!"
                                               << "color: #f38ba8; font-size: 11px;";
    }

    void mouse_label_from_settings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(QString, style);
        // Has to come before the window: the comparisons below follow the constructor directly, so
        // a config written later would not show in them.
        m_dir->writeConfig(QStringLiteral("EQ6 Mount"), stored);
        UlvasProxyGUI window;
        QCOMPARE(window.mouse_path, stored);
        QCOMPARE(window.lbl_mouse_hwid->text(), text);
        QCOMPARE(window.lbl_mouse_hwid->styleSheet(), style);
        QCOMPARE(window.txt_device_name->text(), QStringLiteral("EQ6 Mount"));
        // The stored name has to reach the proxy object as well as the text field.
        QCOMPARE(window.proxy->device_name, QStringLiteral("EQ6 Mount"));
        // Host and port are never stored.
        QCOMPARE(window.txt_host->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(window.txt_port->text(), QStringLiteral("7624"));
    }

    void no_notice_as_root_with_libevdev()
    {
        if (geteuid() != 0)
            QSKIP("needs root");
        QVERIFY(EVDEV_AVAILABLE);
        UlvasProxyGUI window;
        // Runs the event loop for a moment, so that a notice queued by the constructor instead of
        // shown inside it is caught too.
        QTest::qWait(100);
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    // The permission notice reports a refused mouse node; with no mouse plugged in there is
    // none to report, as on a machine without input devices. The VM test covers refusals.
    void no_permission_notice_without_mice()
    {
        if (MouseAccess::check().mice() != 0)
            QSKIP("this machine has mice");
        // As root, drop the effective user id just for the window's start.
        const bool was_root = geteuid() == 0;
        // Only the effective id changes; the real id stays 0, which is what lets seteuid(0)
        // succeed below. It is set back inside the block, while the window still lives, so the
        // window is destroyed as root again.
        if (was_root)
            QCOMPARE(seteuid(65534), 0);
        {
            UlvasProxyGUI window;
            if (was_root)
                QCOMPARE(seteuid(0), 0);
        }
        QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->titles().join(", ")));
    }

    // Without libevdev the notice names the package; everything but the mouse still works.
    void without_libevdev()
    {
        // A library name that cannot be found makes the load fail; the flag then gets the value
        // init would have given it on a machine without the library.
        QVERIFY(!EvdevLibrary::load(QStringLiteral("libevdev-not-installed.so.9")));
        EVDEV_AVAILABLE = false;
        m_dir->writeConfig(QStringLiteral("EQ6 Mount"), QStringLiteral("/dev/input/event5"));
        UlvasProxyGUI window;
        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("evdev hiányzik"));
        QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(m_answerer->boxes[0].text,
                 QStringLiteral("A 'libevdev2' csomag nem található!\n\nTelepítsd a következő "
                                "parancssori paranccsal:\nsudo apt install libevdev2\nvagy:\nsudo "
                                "dnf install libevdev"));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken after the start and before the clicks, so the comparison further down covers just
        // what the two clicks might write.
        const QByteArray stored_before = _config();

        QTest::mouseClick(window.btn_detect_mouse, Qt::LeftButton);
        QTest::mouseClick(window.btn_toggle, Qt::LeftButton);
        // One box from the start and one for each click: 1 + 2 = 3. Index 1 is therefore the
        // detect button's answer and index 2 the toggle button's.
        QCOMPARE(m_answerer->boxes.size(), 3);
        QCOMPARE(m_answerer->boxes[1].title, QStringLiteral("Hiba"));
        QCOMPARE(m_answerer->boxes[1].text, QStringLiteral("Az 'evdev' könyvtár nincs telepítve!"));
        QCOMPARE(m_answerer->boxes[2].title, QStringLiteral("Hiba"));
        QCOMPARE(m_answerer->boxes[2].text, QStringLiteral("Az 'evdev' könyvtár nem érhető el!"));
        // Neither click may get as far as starting a thread; the box has to be its whole effect.
        QVERIFY(!window.detect_thread);
        QVERIFY(!window.mouse_thread());
        QCOMPARE(_config(), stored_before);

        // The rest of the window answers as usual.
        QTest::keyClicks(window.txt_host, QStringLiteral("x"));
        // The key lands behind the default text, which shows that the field still takes input
        // after the boxes have closed.
        QCOMPARE(window.txt_host->text(), QStringLiteral("127.0.0.1x"));
        auto *tabs = qobject_cast<QTabWidget *>(window.centralWidget());
        tabs->setCurrentIndex(1);
        QCOMPARE(tabs->currentIndex(), 1);
        // The refused detection must leave its button with this caption and clickable, so the user
        // can try again.
        QCOMPARE(window.btn_detect_mouse->text(), QStringLiteral("Külső egér kiválasztása"));
        QVERIFY(window.btn_detect_mouse->isEnabled());
    }

private:
    static QByteArray _config()
    {
        // The relative name is looked up in the process's current directory, so this is called
        // while the test's own directory is in place.
        QFile file(QStringLiteral("config.ini"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    std::unique_ptr<WorkingDirectory> m_dir;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
