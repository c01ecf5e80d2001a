// The focuser's field: remembered in the preferences file beside config.ini (which keeps its
// form), and offered the server's focusers as the mount's field is offered its mounts.
#include "app/devicepicker.h"
#include "app/look/labelstyle.h"
#include "app/ulvasproxygui.h"
#include "control/controller.h"
#include "focus/focusercontrol.h"
#include "focus/focusstepper.h"
#include "indiserverfixture.h"
#include "settings/preferences.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringListModel>
#include <QTest>

namespace {

// Both names hold accented letters, so the tests that use them also carry text that is not ASCII
// through the config file, the preferences file and the server's protocol.
const QString MOUNT = QStringLiteral("Távcső M");
const QString FOCUSER = QStringLiteral("Fókusz M");

// A file that cannot be opened gives an empty array, the same as an empty file, so a contains()
// check on the result fails there without an error of its own.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// One server with a mount and a focuser simulator serves all the tests, while each test opens its
// own window. A test that changes the server's devices sets up a scope guard first, so that the
// next test finds them as they were even when a check returns early.
class FocuserFieldTest final : public WindowTest
{
    Q_OBJECT

private slots:
    // start() returns the reason for a failure, or an empty text on success. QtTest runs none of
    // the test functions when this one fails.
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The preferences are shared by the process and not held by one window, so they are read again
    // once the window is gone; a focuser name from one test could otherwise turn up in the next.
    void cleanup()
    {
        close_window();
        Preferences::reload_shared();
    }

    void field_is_remembered_beside_config()
    {
        // The window is built by hand here, because the preferences file has to be written and
        // reloaded before the constructor fills the field from it.
        m_dir = std::make_unique<WorkingDirectory>();
        m_dir->writeConfig(MOUNT, QString());
        QFile preferences(m_dir->path() + QLatin1Char('/') + QLatin1String(PREFERENCES_FILE));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write(QStringLiteral("{\"focuser_name\": \"%1\"}").arg(FOCUSER).toUtf8());
        // Closing writes out what QFile still holds in its buffer; the reload that follows could
        // otherwise read an incomplete file.
        preferences.close();
        Preferences::reload_shared();
        m_answerer = std::make_unique<ModalAnswerer>();
        m_window = std::make_unique<UlvasProxyGUI>();
        QCOMPARE(m_window->txt_focuser_name->text(), FOCUSER);

        // Read after the window is up and before the edit, so the comparison below covers just
        // what the edit writes.
        const QByteArray config = read_file(m_dir->path() + QStringLiteral("/config.ini"));
        m_window->txt_focuser_name->setText(QStringLiteral("Másik <b>fókusz</b>"));
        // setText() does not emit editingFinished(), so the signal that ends a user's edit is sent
        // by hand.
        emit m_window->txt_focuser_name->editingFinished();
        QVERIFY(read_file(preferences.fileName()).contains("Másik <b>fókusz</b>"));
        QCOMPARE(read_file(m_dir->path() + QStringLiteral("/config.ini")), config);
        // A name from a file or the server is shown as plain text.
        QCOMPARE(m_window->lbl_focuser->textFormat(), Qt::PlainText);
    }

    void field_offers_the_servers_focusers()
    {
        open_window(MOUNT);
        m_window->show();
        // Focus moves only in an active window, and the fetch is started by the field getting the
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The indices below rely on the order in which findChildren() meets the pickers: the
        // mount's is 0 and the focuser's is 1.
        const QList<DevicePicker *> pickers = m_window->findChildren<DevicePicker *>();
        QCOMPARE(pickers.size(), 2);
        m_window->txt_port->setText(QString::number(m_server.port()));
        m_window->txt_host->setFocus();
        QTRY_VERIFY(m_window->txt_host->hasFocus());
        m_window->txt_focuser_name->setFocus();
        QTRY_VERIFY(m_window->txt_focuser_name->hasFocus());
        // The server has both devices, so a list of exactly one name shows that each picker keeps
        // to its own kind.
        QTRY_COMPARE_WITH_TIMEOUT(offered(pickers.at(1)), QStringList{FOCUSER}, 10000);
        m_window->txt_device_name->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(offered(pickers.at(0)), QStringList{MOUNT}, 10000);
    }

    // A step the focuser refuses at its limit: the line says so in red, without flickering,
    // while the button stays held, and no longer once it is released.
    void line_tells_of_a_refused_step_steadily()
    {
        open_window(MOUNT);
        m_window->txt_port->setText(QString::number(m_server.port()));
        m_window->txt_focuser_name->setText(FOCUSER);
        emit m_window->txt_focuser_name->editingFinished();
        QLabel *line = m_window->lbl_focuser;
        QTRY_VERIFY_WITH_TIMEOUT(line->text().contains(QStringLiteral("Pozíció")), 10000);
        // Read only after the line shows a position, which means that the focuser has reported by
        // then.
        const double position = m_server.property_of(FOCUSER, QStringLiteral("ABS_FOCUS_POSITION"))
                                    .value(QStringLiteral("FOCUS_ABSOLUTE_POSITION"))
                                    .toDouble();
        const auto restore = qScopeGuard([this] {
            m_server.set_property_of(FOCUSER, QStringLiteral("FOCUS_MAX.FOCUS_MAX_VALUE=100000"));
        });
        // The limit is set close to where the focuser stands: from 50000, for example, the maximum
        // becomes 50250, so a held outward press soon runs into it.
        m_server.set_property_of(
            FOCUSER, QStringLiteral("FOCUS_MAX.FOCUS_MAX_VALUE=%1").arg(position + 250));
        FocuserControl &focuser = m_window->findChild<Controller *>()->focuser();
        QTest::qWait(500); // the new range reported before the press
        focuser.press(FocusStepper::Outward);
        const QString refused = QStringLiteral("Fókuszáló: KIFELÉ nem lép tovább");
        QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith(refused), 10000);
        const QString text = line->text();
        QCOMPARE(line->styleSheet(), LabelStyle::status_alarm());
        QElapsedTimer held;
        held.start();
        // qWait() runs the event loop, so updates can reach the label between the samples. The
        // whole text is compared, not just its start, and one differing sample fails the test.
        while (held.elapsed() < 1500) {
            QTest::qWait(20);
            QCOMPARE(line->text(), text);
            QCOMPARE(line->styleSheet(), LabelStyle::status_alarm());
        }
        focuser.release();
        QTRY_VERIFY_WITH_TIMEOUT(!line->text().startsWith(refused), 10000);
    }

    // Drivers not connected yet: both fields offer their device, marked so, and the focuser's line
    // connects its driver with one click.
    void drivers_not_connected_are_offered_and_connected()
    {
        // Runs on every way out of the test, a failed check included, and waits until the mount's
        // driver is connected again.
        const auto reconnect = qScopeGuard([this] {
            m_server.set_property(QStringLiteral("CONNECTION.CONNECT=On"));
            m_server.set_property_of(FOCUSER, QStringLiteral("CONNECTION.CONNECT=On"));
            m_server.wait_for(QStringLiteral("CONNECTION"), QStringLiteral("CONNECT"),
                              QStringLiteral("On"), 30000);
        });
        m_server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
        m_server.set_property_of(FOCUSER, QStringLiteral("CONNECTION.DISCONNECT=On"));
        open_window(MOUNT);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const QList<DevicePicker *> pickers = m_window->findChildren<DevicePicker *>();
        m_window->txt_port->setText(QString::number(m_server.port()));
        m_window->txt_focuser_name->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(offered(pickers.at(1)), QStringList{FOCUSER}, 10000);
        const QString mark = QStringLiteral(" (meghajtó nincs csatlakoztatva)");
        QCOMPARE(shown(pickers.at(1)), QStringList{FOCUSER + mark});
        m_window->txt_device_name->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(offered(pickers.at(0)), QStringList{MOUNT}, 10000);
        QCOMPARE(shown(pickers.at(0)), QStringList{MOUNT + mark});

        m_window->txt_focuser_name->setText(FOCUSER);
        emit m_window->txt_focuser_name->editingFinished();
        // isHidden() tells whether the button itself was hidden, whatever the state of the window
        // around it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->btn_connect_focuser->isHidden(), 10000);
        m_window->btn_connect_focuser->click();
        // The position comes only from a connected driver, so this text proves that the click
        // reached the server.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->lbl_focuser->text().contains(QStringLiteral("Pozíció")),
                                 20000);
        QVERIFY(m_window->btn_connect_focuser->isHidden());
    }

private:
    // What the list shows, beside what it fills the field with.
    static QStringList shown(const DevicePicker *picker)
    {
        // The display role is what the popup paints, so the mark is looked for here; offered()
        // must stay free of it.
        QStringList texts;
        const QAbstractItemModel *model = picker->completer()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data(Qt::DisplayRole).toString();
        return texts;
    }

    // The cast gives null for any other kind of model, so the picker's completer has to hold a
    // QStringListModel.
    static QStringList offered(const DevicePicker *picker)
    {
        return qobject_cast<QStringListModel *>(picker->completer()->model())->stringList();
    }

    // Each row gives the driver program, the name its device goes by and one of that device's
    // properties.
    IndiServerFixture m_server{
        {{QStringLiteral("indi_simulator_telescope"), MOUNT, QStringLiteral("TELESCOPE_SLEW_RATE")},
         {QStringLiteral("indi_simulator_focus"), FOCUSER, QStringLiteral("REL_FOCUS_POSITION")}}};
};

QTEST_MAIN(FocuserFieldTest)
#include "tst_focuserfield.moc"
