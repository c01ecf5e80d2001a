// The window's lines from the mount's own reports, against the real indiserver and telescope
// simulator, with another client (indi_setprop) changing the mount.
#include "blackholeserver.h"
#include "closedport.h"
#include "evdevlibrary.h"
#include "fakeindiserver.h"
#include "indiserverfixture.h"
#include "mountview.h"
#include "ulvasmountproxy.h"
#include "ulvasproxygui.h"
#include "windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

// Drives a real window against one indiserver and checks the text and colour its labels end up
// with. init() points the window at the server's port and waits until m_view holds the mount's
// definitions. A test then changes the mount through m_server, or hands m_view a report, a target
// or a command note directly, and polls a label until the expected text shows. The server is
// started once and shared, so the mount's state carries over from one test to the next. Several
// tests therefore keep their findings in locals and put the server back before the verdicts, since
// a failing QVERIFY returns at once.
const QString GONE_MOUSE = QStringLiteral("/dev/input/event99");
const QString RED = QStringLiteral("#f38ba8");

// Waits, with the event loop running, until the label's text fits.
bool wait_for_text(QLabel *label, const std::function<bool(const QString &)> &fits,
                   int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // The text is tested before the clock, so one that already fits passes without a wait. A
    // caller that wants to prove a change must ask for a text the label does not show yet.
    while (!fits(label->text())) {
        if (timer.elapsed() > timeoutMs) {
            // The failing QVERIFY prints only its expression; this line tells what the label said
            // instead.
            qWarning("last text: %s", qPrintable(label->text()));
            return false;
        }
        // The window lives on this thread, so a plain sleep would hold up the very events that
        // change the label.
        QTest::qWait(20);
    }
    return true;
}

bool starts_with(QLabel *label, const QString &start, int timeoutMs = 20000)
{
    // Capturing start by reference is fine here, because wait_for_text() is done with the lambda
    // before it returns.
    return wait_for_text(
        label, [&](const QString &text) { return text.startsWith(start); }, timeoutMs);
}

} // namespace

class MountViewTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before init() builds the first window, whose constructor opens a modal notice when
        // evdev is missing.
        EVDEV_AVAILABLE = EvdevLibrary::load();
        // An empty string means the server is up, otherwise it is the reason. When initTestCase()
        // fails, Qt Test runs none of the test functions.
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init()
    {
        open_window(m_server.deviceName());
        m_window->txt_port->setText(QString::number(m_server.port()));
        // setText() does not emit editingFinished(), which Enter or leaving the field would, so
        // the signal is sent by hand to make the window take the new port.
        emit m_window->txt_port->editingFinished();
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: ")));
        // Looked up again for each window: the view is a child of the window, so the pointer from
        // an earlier test is of no use.
        m_view = m_window->findChild<MountView *>();
        // The state line may be there before the rates are, and tests read rate_names and
        // rate_labels from the report, so the definitions are awaited separately.
        QVERIFY(wait_for_definitions());
    }

    void cleanup() { close_window(); }

    // The rows run in this order on one mount: "stopped" ends the motion of "moving west" and
    // "unparked" undoes "parked", which leaves the mount free and still for the tests after them.
    void testChangesByAnotherClientReachTheLabels_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("tracking on") << "TELESCOPE_TRACK_STATE.TRACK_ON=On"
                                     << "lbl_tracking"
                                     << "Követés (Tracking): BEKAPCSOLVA";
        QTest::newRow("tracking off") << "TELESCOPE_TRACK_STATE.TRACK_OFF=On"
                                      << "lbl_tracking"
                                      << "Követés (Tracking): KIKAPCSOLVA";
        QTest::newRow("slew rate") << "TELESCOPE_SLEW_RATE.4x=On"
                                   << "lbl_slew_name"
                                   << "Max";
        QTest::newRow("moving west") << "TELESCOPE_MOTION_WE.MOTION_WEST=On"
                                     << "lbl_mount"
                                     << "Mechanika: MOZOG (K-NY)";
        QTest::newRow("stopped") << "TELESCOPE_MOTION_WE.MOTION_WEST=Off"
                                 << "lbl_mount"
                                 << "Mechanika: ÁLL";
        QTest::newRow("parked") << "TELESCOPE_PARK.PARK=On"
                                << "lbl_mount"
                                << "Mechanika: PARKOLVA";
        QTest::newRow("unparked") << "TELESCOPE_PARK.UNPARK=On"
                                  << "lbl_mount"
                                  << "Mechanika: ÁLL";
    }

    void testChangesByAnotherClientReachTheLabels()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, label);
        QFETCH(QString, text);
        m_server.setProperty(assignment);
        // The label column must hold an object name that exists in the window, since the pointer
        // found is used unchecked. The limit of a minute serves the parking row too; a row ends as
        // soon as its text shows.
        QVERIFY(starts_with(m_window->findChild<QLabel *>(label), text, 60000));
    }

    // Between control runs the next wheel step goes on from the mount's own rate.
    void testProxyFollowsTheMountsRate()
    {
        // No control run has filled the proxy's list here, so it gets the watch's names, in which
        // the index below is counted.
        m_window->proxy->slew_rate_names = m_view->report().rate_names;
        m_server.setProperty(QStringLiteral("TELESCOPE_SLEW_RATE.2x=On"));
        QVERIFY(starts_with(m_window->lbl_slew_name, QStringLiteral("Centering")));
        // The names are 1x, 2x, 3x, 4x, counted from 0, so 2x gives 1. The label shows the mount's
        // own wording for that rate, "Centering", and not the element's name.
        QCOMPARE(m_window->proxy->current_rate_idx, 1);
    }

    // The simulator refuses motion while parked, with a warning: the window shows it, in red.
    void testRefusalOfOurCommandShowsInRed()
    {
        m_server.setProperty(QStringLiteral("TELESCOPE_PARK.PARK=On"));
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: PARKOLVA"), 60000));
        // The command goes straight through the proxy without toggle_proxy(), so the server's port
        // is set here.
        m_window->proxy->indi_port = m_server.port();
        m_window->proxy->move_west();
        // Tells the view that a command of ours, not a stop, went out; the refusal is then shown
        // as the answer to it.
        m_view->note_command(false);
        const bool refused =
            starts_with(m_window->lbl_mount, QStringLiteral("[WARNING] Please unpark"));
        // Read before the next note, which takes the refusal and its colour off the line.
        const QString style = m_window->lbl_mount->styleSheet();
        m_view->note_command(false);
        const bool cleared =
            starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: PARKOLVA"));
        m_server.setProperty(QStringLiteral("TELESCOPE_PARK.UNPARK=On"));
        QVERIFY(refused);
        QVERIFY2(style.contains(RED), qPrintable(style));
        QVERIFY(cleared);
    }

    // The watch's report of a refusal and the worker's note of the command it answers travel
    // on two threads: the refusal may come first, and must still be shown.
    void testRefusalBeforeTheNoteOfItsCommandShows()
    {
        // A copy of the current report, so that only the refusal and its count differ from what
        // the view already holds.
        MountReport refused = m_view->report();
        refused.refusal = QStringLiteral("[WARNING] Please unpark the mount first.");
        ++refused.refusal_count;
        QTest::qWait(MountView::ANSWER_MS + 100); // no command of ours in view
        m_view->take_report(refused);
        m_view->note_command(false);
        // Checked without waiting: both calls above run on this thread and have set the label by
        // the time they return.
        QCOMPARE(m_window->lbl_mount->text(), refused.refusal);
        QVERIFY(m_window->lbl_mount->styleSheet().contains(RED));
        // A second note stands for a newer command, which the old refusal does not answer, so the
        // line must drop it.
        m_view->note_command(false);
        QVERIFY(m_window->lbl_mount->text() != refused.refusal);
    }

    // Our stop went through, yet the mount still reports motion a few seconds later.
    void testMotionAfterOurStopShowsInRed()
    {
        m_server.setProperty(QStringLiteral("TELESCOPE_MOTION_WE.MOTION_WEST=On"));
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Mechanika: MOZOG")));
        // Only the note of a stop is given and no stop is sent, so the simulator goes on moving
        // and the warning has its cause.
        m_view->note_command(true);
        const bool warned =
            starts_with(m_window->lbl_mount, QStringLiteral("A mechanika a STOP után is mozog!"));
        // Ends the motion before the verdict, or a failure would leave the mount moving for later
        // tests.
        m_server.setProperty(QStringLiteral("TELESCOPE_MOTION_WE.MOTION_WEST=Off"));
        QVERIFY(warned);
    }

    // A stalled server would make the one-shot discovery fall back to the standard rates; the
    // watch already holds the simulator's own.
    void testControlStartsFromTheWatch()
    {
        m_window->mouse_path = GONE_MOUSE;
        // While the server is paused it can answer no new question, so the simulator's rate names
        // in the proxy can only have come from the watch.
        m_server.pause();
        m_window->toggle_proxy();
        m_server.resume();
        QCOMPARE(m_window->proxy->slew_rate_names, QStringList({"1x", "2x", "3x", "4x"}));
        QCOMPARE(m_window->lbl_slew_name->text(),
                 m_view->report().rate_labels.value(m_view->report().rate_index));
        QCOMPARE(m_window->lbl_link->text(),
                 QStringLiteral("Kapcsolat: OK – Slew Rate-ek a mechanikától"));
        QVERIFY(m_answerer->waitForBoxes(1));
    }

    void testDriverNotConnectedShowsInRed()
    {
        m_server.setProperty(QStringLiteral("CONNECTION.DISCONNECT=On"));
        const bool shown =
            starts_with(m_window->lbl_mount,
                        QStringLiteral("Figyelés: az eszköz meghajtója nincs csatlakoztatva"));
        // Connected again before the verdict: with the driver off, init() of the next test would
        // wait in vain for its "Mechanika: " line.
        m_server.setProperty(QStringLiteral("CONNECTION.CONNECT=On"));
        QVERIFY(shown);
        QVERIFY(wait_for_definitions());
    }

    // A device the server has, with its driver off, will not move, whatever rates it sends.
    void testStartWithDriverOffSaysSo()
    {
        m_server.setProperty(QStringLiteral("CONNECTION.DISCONNECT=On"));
        const bool shown =
            starts_with(m_window->lbl_mount,
                        QStringLiteral("Figyelés: az eszköz meghajtója nincs csatlakoztatva"));
        m_window->mouse_path = GONE_MOUSE;
        m_window->toggle_proxy();
        // Kept before the driver comes back, so the comparison sees what the start itself wrote.
        const QString link = m_window->lbl_link->text();
        m_server.setProperty(QStringLiteral("CONNECTION.CONNECT=On"));
        QVERIFY(shown);
        QCOMPARE(link, QStringLiteral(
                           "A(z) 'Skywatcher Alt-Az' eszköz meghajtója nincs csatlakoztatva!"));
        QVERIFY(m_answerer->waitForBoxes(1));
        QVERIFY(wait_for_definitions());
    }

    void testUnknownDeviceShowsInRed()
    {
        m_window->txt_device_name->setText(QStringLiteral("Nobody"));
        emit m_window->txt_device_name->editingFinished();
        QVERIFY(starts_with(m_window->lbl_mount,
                            QStringLiteral("Figyelés: a(z) 'Nobody' eszköz nincs a szerveren")));
        QVERIFY(m_window->lbl_mount->styleSheet().contains(RED));
    }

    // The stopped server's kernel still acknowledges: what the mount said last must not pass for
    // now, on the line or at a start of control.
    void testStalledServerIsNotTakenAsCurrent()
    {
        m_server.pause();
        // A paused process closes no connection, so the loss shows only by answers staying away;
        // hence the longer limit.
        const bool unknown =
            starts_with(m_window->lbl_mount, QStringLiteral("Figyelés: nincs kapcsolat"), 30000);
        m_window->mouse_path = GONE_MOUSE;
        // A start is worth judging only once the line has given up the old state; if it has not,
        // QVERIFY(unknown) fails below anyway.
        if (unknown)
            m_window->toggle_proxy();
        const QString link = m_window->lbl_link->text();
        m_server.resume();
        QVERIFY(unknown);
        QVERIFY2(!link.startsWith(QStringLiteral("Kapcsolat: OK")), qPrintable(link));
        QVERIFY(m_answerer->waitForBoxes(1));
        // The watch has to find its way back to the resumed server by itself, so it gets twice the
        // usual time.
        QVERIFY(wait_for_definitions(40000));
    }

    // Each change leaves the old watch to end on its own thread, while it is still connecting;
    // nothing it still reports reaches the line.
    void testChangingTheTargetDoesNotWait()
    {
        BlackHoleServer black_hole;
        QVERIFY(black_hole.port() != 0);
        QElapsedTimer in_changes;
        qint64 spent_ms = 0;
        bool stale_state = false;
        for (int i = 0; i < 10; ++i) {
            // Only the time inside watch() is summed, not the 20 ms pauses. Ten calls have to stay
            // under 1000 ms together, so on average each must return within 100 ms.
            in_changes.start();
            m_view->watch(QStringLiteral("127.0.0.1"), black_hole.port(),
                          QStringLiteral("Scope %1").arg(i));
            spent_ms += in_changes.elapsed();
            QTest::qWait(20);
            // Gathered over all rounds, since a stale state shown briefly in one of them would be
            // gone by the final comparison.
            stale_state |= m_window->lbl_mount->text().startsWith(QStringLiteral("Mechanika"));
        }
        QVERIFY2(spent_ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(spent_ms)));
        QVERIFY(!stale_state);
        QCOMPARE(m_window->lbl_mount->text(),
                 QStringLiteral("Figyelés: csatlakozás a szerverhez…"));
    }

    void testSilentServerIsNotTakenForAMissingDevice()
    {
        FakeIndiServer silent({});
        m_view->watch(QStringLiteral("127.0.0.1"), silent.port(), QStringLiteral("Scope"));
        const QString said = QStringLiteral("Figyelés: a szerver nem válaszol");
        // The wrong verdict ends the wait as well, so a mix-up fails at the comparison below with
        // its text, not after the full timeout.
        QVERIFY(wait_for_text(m_window->lbl_mount, [&](const QString &text) {
            return text == said || text.contains(QStringLiteral("nincs a szerveren"));
        }));
        QCOMPARE(m_window->lbl_mount->text(), said);
        QVERIFY(m_window->lbl_mount->styleSheet().contains(RED));
    }

    void testLostLinkSaysWhy()
    {
        ClosedPort closed;
        // The device name is the right one, so the closed port is the only cause of the error.
        m_view->watch(QStringLiteral("127.0.0.1"), closed.port(), m_server.deviceName());
        QVERIFY(starts_with(m_window->lbl_mount, QStringLiteral("Figyelés: nincs kapcsolat")));
        QVERIFY2(m_window->lbl_mount->text().contains(QStringLiteral("Connection refused")),
                 qPrintable(m_window->lbl_mount->text()));
        // The line carries text from outside the program, which plain format shows as it is
        // instead of reading it as markup.
        QCOMPARE(m_window->lbl_mount->textFormat(), Qt::PlainText);
    }

private:
    bool wait_for_definitions(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_view->report().holds_definitions() && timer.elapsed() < timeoutMs)
            QTest::qWait(20);
        // Asked afresh after the loop, so definitions that came during the last pause count even
        // when the time is up.
        return m_view->report().holds_definitions();
    }

    IndiServerFixture m_server;
    MountView *m_view = nullptr;
};

QTEST_MAIN(MountViewTest)
#include "tst_mountview.moc"
