// The reversal boxes of the window: they show what is remembered for the device name in the
// field, a click remembers it in the preferences file beside config.ini, and control gets it.
#include "app/ulvasproxygui.h"
#include "control/controller.h"
#include "input/evdevlibrary.h"
#include "settings/preferences.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

Q_DECLARE_METATYPE(AxisReversal)

class ReversalBoxesTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    void cleanup() { close_window(); }

    void boxes_follow_the_device_name_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<AxisReversal>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("the remembered device")
            << "EQMod Mount" << AxisReversal{false, true} << true;
        QTest::newRow("blanks around it, as the start of control trims them")
            << "  EQMod Mount " << AxisReversal{false, true} << true;
        QTest::newRow("another device remembered with both")
            << "LX200" << AxisReversal{true, true} << true;
        QTest::newRow("a device never reversed") << "Other" << AxisReversal{} << true;
        QTest::newRow("names differ by case") << "eqmod mount" << AxisReversal{} << true;
        QTest::newRow("no name: nothing to remember for") << "  " << AxisReversal{} << false;
    }

    void boxes_follow_the_device_name()
    {
        QFETCH(QString, typed);
        QFETCH(AxisReversal, shown);
        QFETCH(bool, enabled);
        open_window(QStringLiteral("Telescope Simulator"));
        Preferences::shared().set_reversal(QStringLiteral("EQMod Mount"), {false, true});
        Preferences::shared().set_reversal(QStringLiteral("LX200"), {true, true});
        m_window->txt_device_name->setText(typed);
        QCOMPARE(boxes(), shown);
        QCOMPARE(box("chk_reverse_ns")->isEnabled(), enabled);
        QCOMPARE(box("chk_reverse_we")->isEnabled(), enabled);
        // Control gets what the boxes show.
        QCOMPARE(m_window->findChild<Controller *>()->reversal(), shown);
    }

    // A click is remembered for the device in the field, in the preferences file (config.ini
    // keeps its form), and a new window shows it again.
    void click_is_remembered_for_the_device()
    {
        open_window(QStringLiteral("EQMod Mount"));
        const QString config_before = m_dir->configText();
        QCOMPARE(boxes(), AxisReversal{});
        box("chk_reverse_we")->click();
        QCOMPARE(m_window->findChild<Controller *>()->reversal(), (AxisReversal{false, true}));
        QCOMPARE(m_dir->configText(), config_before);

        QFile file(m_dir->path() + QLatin1Char('/') + PREFERENCES_FILE);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll())
                                      .object()
                                      .value(QStringLiteral("reversal"))
                                      .toObject()
                                      .value(QStringLiteral("EQMod Mount"))
                                      .toObject();
        QCOMPARE(saved.value(QStringLiteral("west_east")).toBool(), true);
        QCOMPARE(saved.value(QStringLiteral("north_south")).toBool(), false);

        // As at the next start of the program: the file is read anew.
        m_window.reset();
        Preferences::reload_shared();
        m_window = std::make_unique<UlvasProxyGUI>();
        QCOMPARE(boxes(), (AxisReversal{false, true}));
        QCOMPARE(m_window->findChild<Controller *>()->reversal(), (AxisReversal{false, true}));
        // Another device's boxes stay as they were; taking the choice back is remembered too.
        m_window->txt_device_name->setText(QStringLiteral("LX200"));
        QCOMPARE(boxes(), AxisReversal{});
        m_window->txt_device_name->setText(QStringLiteral("EQMod Mount"));
        box("chk_reverse_we")->click();
        Preferences::reload_shared();
        QCOMPARE(Preferences::shared().reversal(QStringLiteral("EQMod Mount")), AxisReversal{});
    }

    // A preferences file that could not be read is not overwritten by the next click: it goes
    // aside, named, and a message in the window says where.
    void damaged_file_goes_aside_with_a_message()
    {
        open_window(QStringLiteral("EQMod Mount"));
        const QByteArray damaged =
            "{\"focuser_name\": \"Focuser Simulator\",, \"night_mode\": true}";
        QFile file(m_dir->path() + QLatin1Char('/') + PREFERENCES_FILE);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        m_window.reset();
        Preferences::reload_shared();
        m_window = std::make_unique<UlvasProxyGUI>();
        m_answerer->boxes.clear();

        box("chk_reverse_we")->click();
        QVERIFY(m_answerer->waitForBoxes(1));
        const QStringList aside =
            QDir(m_dir->path())
                .entryList({QString::fromLatin1(PREFERENCES_FILE) + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY2(m_answerer->boxes.first().text.contains(aside.first()),
                 qPrintable(m_answerer->boxes.first().text));
        QFile kept(QDir(m_dir->path()).filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        Preferences::reload_shared();
        QCOMPARE(Preferences::shared().reversal(QStringLiteral("EQMod Mount")),
                 (AxisReversal{false, true}));
    }

private:
    QCheckBox *box(const char *name) const
    {
        return m_window->findChild<QCheckBox *>(QLatin1String(name));
    }
    AxisReversal boxes() const
    {
        return {box("chk_reverse_ns")->isChecked(), box("chk_reverse_we")->isChecked()};
    }
};

QTEST_MAIN(ReversalBoxesTest)
#include "tst_reversalboxes.moc"
