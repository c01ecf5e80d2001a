/*
 * Runs the detection worker against virtual mice, keyboards and touchpads and compares its signals
 * with the one outcome expected: a detected node, a timeout, an error or silence. A test creates
 * its devices first, then the worker, then the SignalRecord, and starts the thread last, so that
 * no signal is missed. Where a mouse exists, start_watching() holds back further input until the
 * worker has the node open. After wait() the entries are read, which delivers the signals queued
 * meanwhile.
 */
#include "input/evdevlibrary.h"
#include "input/mousedetectthread.h"
#include "opennodes.h"
#include "signalrecord.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <cerrno>
#include <cstring>
#include <linux/input.h>

namespace {

constexpr int WAIT_MS = 5000;

} // namespace

// Must stand at global scope, outside the unnamed namespace. It lets a Description be stored in a
// test data column and fetched again.
Q_DECLARE_METATYPE(VirtualDevice::Description)

// The detection worker on real kernel devices. In the VM the only other input device is the
// emulated AT keyboard, which is no mouse.
class DetectDeviceTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void any_press_on_second_mouse_reports_it();
    void touchpad_and_keyboard_are_no_answer();
    void without_mouse_reports_at_once_data();
    void without_mouse_reports_at_once();
    void no_press_times_out();
    void interruption_ends_quietly();
    void unplug_while_waiting_is_reported();

private:
    // Starts the worker and waits until it watches all of nodes.
    void start_watching(MouseDetectThread &worker, const QStringList &nodes);
};

void DetectDeviceTest::initTestCase()
{
    QVERIFY(EvdevLibrary::load());
}

void DetectDeviceTest::start_watching(MouseDetectThread &worker, const QStringList &nodes)
{
    // Attach the SignalRecord before calling this: a signal emitted before the connection exists
    // is lost.
    worker.start();
    for (const QString &node : nodes)
        QVERIFY2(wait_open_count(node, 1, WAIT_MS), qPrintable(node + " was not opened"));
}

void DetectDeviceTest::any_press_on_second_mouse_reports_it()
{
    VirtualDevice first, second, keyboard;
    QCOMPARE(first.create(VirtualDevice::mouse()), 0);
    QCOMPARE(second.create(VirtualDevice::mouse()), 0);
    QCOMPARE(keyboard.create(VirtualDevice::keyboard()), 0);
    // Pressed before the worker exists, so that the later release arrives without a press the
    // worker could have seen.
    QCOMPARE(first.press(BTN_LEFT), 0); // held from before, released below

    MouseDetectThread worker(10);
    SignalRecord record(worker);
    start_watching(worker, {first.devnode(), second.devnode()});
    // Both mice are open by now, so the worker has made its choice of devices, and the keyboard is
    // not among them.
    QCOMPARE(open_count(keyboard.devnode()), 0);

    // None of these is a press on a mouse; had one counted, the first mouse would be reported.
    QCOMPARE(first.send(EV_REL, REL_X, 7), 0);
    QCOMPARE(first.send(EV_REL, REL_Y, -3), 0);
    QCOMPARE(first.sync(), 0);
    QCOMPARE(first.wheel(1), 0);
    QCOMPARE(first.release(BTN_LEFT), 0);
    QCOMPARE(keyboard.press(KEY_A), 0);
    // Sent last, after the events that must not count: an answer given too early would name the
    // first mouse.
    QCOMPARE(second.press(BTN_RIGHT), 0);

    QVERIFY(worker.wait(WAIT_MS));
    QCOMPARE(record.entries(), QStringList{"detected:" + second.devnode()});
    // Checked while the worker object still exists, so the node must have been closed by the end
    // of the thread, not by the destructor.
    QCOMPARE(open_count(first.devnode()), 0);
}

void DetectDeviceTest::touchpad_and_keyboard_are_no_answer()
{
    VirtualDevice touchpad, keyboard, mouse;
    QCOMPARE(touchpad.create(VirtualDevice::touchpad()), 0);
    QCOMPARE(keyboard.create(VirtualDevice::keyboard()), 0);
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    MouseDetectThread worker(10);
    SignalRecord record(worker);
    start_watching(worker, {mouse.devnode()});
    // The touchpad has a left button as well, yet the worker must not open it.
    QCOMPARE(open_count(touchpad.devnode()), 0);

    // Clicked first; had either counted, it would be the answer.
    QCOMPARE(touchpad.press(BTN_LEFT), 0);
    QCOMPARE(touchpad.press(BTN_TOUCH), 0);
    QCOMPARE(keyboard.press(KEY_A), 0);
    // A real press ends the wait, which also shows that the worker was still listening after the
    // clicks it ignored.
    QCOMPARE(mouse.press(BTN_LEFT), 0);
    QVERIFY(worker.wait(WAIT_MS));
    QCOMPARE(record.entries(), QStringList{"detected:" + mouse.devnode()});
}

void DetectDeviceTest::without_mouse_reports_at_once_data()
{
    QTest::addColumn<VirtualDevice::Description>("device");
    QTest::newRow("a keyboard") << VirtualDevice::keyboard();
    // Has a left button, so the button alone must not be enough to make a device a mouse.
    QTest::newRow("a touchpad with a left button") << VirtualDevice::touchpad();
}

void DetectDeviceTest::without_mouse_reports_at_once()
{
    QFETCH(VirtualDevice::Description, device);
    VirtualDevice created;
    QCOMPARE(created.create(device), 0);
    MouseDetectThread worker(15);
    SignalRecord record(worker);
    // Plain start() instead of start_watching(): there is no mouse node whose opening could be
    // awaited.
    worker.start();
    QVERIFY2(worker.wait(2000), "waited for a press although there is no mouse");
    QCOMPARE(record.entries(), QStringList{"error:Nem található egyetlen egér sem a rendszerben!"});
}

void DetectDeviceTest::no_press_times_out()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    MouseDetectThread worker(1);
    SignalRecord record(worker);
    start_watching(worker, {mouse.devnode()});
    // The wheel is turned while the worker is watching; it must neither count as an answer nor
    // prevent the timeout.
    QCOMPARE(mouse.wheel(-1), 0);
    QVERIFY(worker.wait(WAIT_MS));
    QCOMPARE(record.entries(), QStringList{"timed_out"});
}

void DetectDeviceTest::interruption_ends_quietly()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    MouseDetectThread worker(15);
    SignalRecord record(worker);
    start_watching(worker, {mouse.devnode()});
    // requestInterruption() has no effect on a thread that is not running, so start_watching() has
    // to come first.
    worker.requestInterruption();
    QVERIFY2(worker.wait(1000), "still running 1 s after the interruption request");
    // An empty list: an interruption is reported neither as a timeout nor as an error.
    QCOMPARE(record.entries(), QStringList{});
    QCOMPARE(open_count(mouse.devnode()), 0);
}

void DetectDeviceTest::unplug_while_waiting_is_reported()
{
    VirtualDevice mouse;
    QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
    MouseDetectThread worker(15);
    SignalRecord record(worker);
    start_watching(worker, {mouse.devnode()});
    // The worker already has the node open, so the loss reaches it as ENODEV on that descriptor,
    // whose system text ends the expected message.
    mouse.destroy();
    QVERIFY(worker.wait(WAIT_MS));
    QCOMPARE(record.entries(), QStringList{"error:Eszközfelismerési hiba: " +
                                           QString::fromLocal8Bit(std::strerror(ENODEV))});
}

MIRVALO_UINPUT_TEST_MAIN(DetectDeviceTest)
#include "tst_detectdevice.moc"
