#include "control/mousecapturethread.h"
#include "indiserverfixture.h"
#include "input/evdevlibrary.h"
#include "mount/ulvasmountproxy.h"
#include "opennodes.h"
#include "signalrecord.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <QThread>
#include <linux/input.h>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(VirtualDevice::Description)

namespace {

using Descriptions = QVector<VirtualDevice::Description>;

constexpr int WAIT_MS = 5000;
// For things that must not happen: the worker has long had time to do them by then.
constexpr int SILENCE_MS = 300;
constexpr int REPLUGS = 20;
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");
const QString NS = QStringLiteral("TELESCOPE_MOTION_NS");
const QString WEST = "direction:NYUGAT / BALRA", STOP = "direction:ÁLL (Stop)",
              GONE = "direction:AZ EGÉR ELTŰNT, VÁROK RÁ…";

} // namespace

// The whole gesture run against the real indiserver and telescope simulator: the simulator's
// own motion switches are read back after each step.
class CaptureMountTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gestures_drive_the_simulator();
    void unplug_waits_for_the_same_mouse();
    void takes_back_only_the_held_mouse_data();
    void takes_back_only_the_held_mouse();
    void quick_replugs_leak_nothing();

private:
    // A fresh worker on a fresh device of this description.
    void _restart_on(const VirtualDevice::Description &description)
    {
        m_worker->stop_thread();
        m_worker.reset();
        QCOMPARE(m_mouse->create(description), 0);
        m_worker = std::make_unique<MouseCaptureThread>(*m_proxy, m_mouse->devnode());
        m_worker->start();
        QVERIFY(wait_open_count(m_mouse->devnode(), 1));
    }
    bool switch_is(const QString &property, const QString &element, const QString &value)
    {
        return m_server.wait_for(property, element, value, WAIT_MS);
    }
    bool all_motion_off()
    {
        return switch_is(WE, "MOTION_WEST", "Off") && switch_is(WE, "MOTION_EAST", "Off") &&
               switch_is(NS, "MOTION_NORTH", "Off") && switch_is(NS, "MOTION_SOUTH", "Off");
    }

    IndiServerFixture m_server;
    std::unique_ptr<UlvasMountProxy> m_proxy;
    std::unique_ptr<VirtualDevice> m_mouse;
    std::unique_ptr<MouseCaptureThread> m_worker;
};

void CaptureMountTest::initTestCase()
{
    QVERIFY(EvdevLibrary::load());
    const QString failure = m_server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void CaptureMountTest::init()
{
    m_proxy = std::make_unique<UlvasMountProxy>(QStringLiteral("127.0.0.1"), m_server.port(),
                                                m_server.device_name());
    m_proxy->fetch_slew_rates();
    m_mouse = std::make_unique<VirtualDevice>();
    QCOMPARE(m_mouse->create(VirtualDevice::mouse()), 0);
    m_worker = std::make_unique<MouseCaptureThread>(*m_proxy, m_mouse->devnode());
    m_worker->start();
    QVERIFY(wait_open_count(m_mouse->devnode(), 1));
}

void CaptureMountTest::cleanup()
{
    if (m_worker)
        m_worker->stop_thread();
    m_worker.reset();
    m_mouse.reset();
    m_proxy.reset();
}

void CaptureMountTest::gestures_drive_the_simulator()
{
    SignalRecord record(*m_worker);
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switch_is(WE, "MOTION_WEST", "On"));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switch_is(NS, "MOTION_NORTH", "On"));
    QVERIFY(switch_is(WE, "MOTION_WEST", "Off"));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QVERIFY(all_motion_off());

    QCOMPARE(m_mouse->press(BTN_RIGHT), 0);
    QVERIFY(switch_is(WE, "MOTION_EAST", "On"));
    QCOMPARE(m_mouse->release(BTN_RIGHT), 0);
    QVERIFY(all_motion_off());

    QCOMPARE(m_mouse->press(BTN_MIDDLE), 0);
    QCOMPARE(m_mouse->release(BTN_MIDDLE), 0);
    QVERIFY(switch_is("TELESCOPE_TRACK_STATE", "TRACK_ON", "On"));

    // The simulator starts at 3x (Find); one step up selects 4x.
    QCOMPARE(m_mouse->wheel(1), 0);
    QVERIFY(switch_is("TELESCOPE_SLEW_RATE", "4x", "On"));

    QVERIFY(m_worker->stop_thread());
    QCOMPARE(record.entries(), (QStringList{"direction:NYUGAT / BALRA", "direction:ÁLL (Stop)",
                                            "direction:ÉSZAK / FEL", "direction:ÁLL (Stop)",
                                            "direction:KELET / JOBBRA", "direction:ÁLL (Stop)",
                                            "tracking:true", "rate:Max"}));
}

// Left held, the mouse goes: the mount stops, and control waits for that mouse. Neither a
// keyboard (which takes its number) nor another mouse is taken meanwhile; the same mouse, back
// under another number, is. The worker knows no identity beforehand: it reads the one it grabbed.
void CaptureMountTest::unplug_waits_for_the_same_mouse()
{
    const VirtualDevice::Description chosen = VirtualDevice::mouse_on("usb-1/input0");
    _restart_on(chosen);
    SignalRecord record(*m_worker);
    const QString saved = m_mouse->devnode();
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switch_is(WE, "MOTION_WEST", "On"));

    m_mouse->destroy();
    QVERIFY(all_motion_off());
    QTRY_VERIFY_WITH_TIMEOUT(record.entries().endsWith(GONE), WAIT_MS);
    VirtualDevice keyboard, other;
    QCOMPARE(keyboard.create(VirtualDevice::keyboard()), 0);
    QCOMPARE(keyboard.devnode(), saved);
    VirtualDevice::Description other_mouse = VirtualDevice::mouse_on("usb-1/input0");
    other_mouse.product = 0xc52b;
    QCOMPARE(other.create(other_mouse), 0);
    QThread::msleep(SILENCE_MS); // time enough to take either, had it wanted to
    QVERIFY(!keyboard.grabbed());
    QVERIFY(!other.grabbed());
    QVERIFY(m_worker->isRunning());

    QCOMPARE(m_mouse->create(chosen), 0);
    QTRY_VERIFY_WITH_TIMEOUT(record.entries().endsWith(STOP), WAIT_MS);
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switch_is(WE, "MOTION_WEST", "On"));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QVERIFY(all_motion_off());
    QVERIFY(m_worker->stop_thread());
    // The kernel releases a held button on unplug, which the last read may or may not get.
    const QStringList back{"relocated:" + m_mouse->devnode(), STOP, WEST, STOP};
    const QStringList entries = record.entries();
    QVERIFY2(entries == QStringList({WEST, GONE}) + back ||
                 entries == QStringList({WEST, STOP, GONE}) + back,
             qPrintable(entries.join(" | ")));
}

void CaptureMountTest::takes_back_only_the_held_mouse_data()
{
    QTest::addColumn<Descriptions>("present");
    // The held mouse is back before the worker has seen it go.
    QTest::addColumn<bool>("at_once");
    // Plugged in one by one after the unplug, each given time to be taken (wrongly).
    QTest::addColumn<Descriptions>("later");
    QTest::addColumn<int>("taken");

    const VirtualDevice::Description keyboard = VirtualDevice::keyboard();
    const VirtualDevice::Description held = VirtualDevice::mouse_on("usb-1/input0");
    const VirtualDevice::Description port2 = VirtualDevice::mouse_on("usb-2/input0");
    const VirtualDevice::Description port3 = VirtualDevice::mouse_on("usb-3/input0");

    QTest::newRow("one of its model stays, a keyboard takes its number, it is back on its port")
        << Descriptions{port2} << false << Descriptions{keyboard, held} << 1;
    // A third mouse of its model plugged in there would be taken alike: it newly appeared too.
    QTest::newRow("one of its model stays, it is back on another port")
        << Descriptions{port2} << false << Descriptions{keyboard, port3} << 1;
    // Two Bluetooth mice of one model on one adapter look just like this.
    QTest::newRow("one of its model stays on the very same port, it is back")
        << Descriptions{held} << false << Descriptions{keyboard, held} << 1;
    QTest::newRow("one of its model stays, it is back at once on its port")
        << Descriptions{port2} << true << Descriptions{held} << 0;
    QTest::newRow("alone, it is back on another port")
        << Descriptions{} << false << Descriptions{keyboard, port3} << 1;
}

// Mice that were there while the held one went (the desktop's own, say) are never taken, even
// of its model and port: only one plugged in after the unplug can be the held mouse back. They
// come while control runs, after the grab.
void CaptureMountTest::takes_back_only_the_held_mouse()
{
    QFETCH(Descriptions, present);
    QFETCH(bool, at_once);
    QFETCH(Descriptions, later);
    QFETCH(int, taken);

    _restart_on(VirtualDevice::mouse_on("usb-1/input0"));
    const QString saved = m_mouse->devnode();
    std::vector<std::unique_ptr<VirtualDevice>> others;
    for (const VirtualDevice::Description &description : present) {
        others.push_back(std::make_unique<VirtualDevice>());
        QCOMPARE(others.back()->create(description), 0);
    }
    SignalRecord record(*m_worker);
    m_mouse->destroy();
    if (!at_once)
        QTRY_VERIFY_WITH_TIMEOUT(record.entries().endsWith(GONE), WAIT_MS);

    std::unique_ptr<VirtualDevice> back;
    for (int i = 0; i < later.size(); ++i) {
        auto device = std::make_unique<VirtualDevice>();
        QCOMPARE(device->create(later[i]), 0);
        if (i == 0 && !at_once)
            QCOMPARE(device->devnode(), saved);
        if (i == taken) {
            back = std::move(device);
            continue;
        }
        others.push_back(std::move(device));
        QThread::msleep(SILENCE_MS);
    }

    // Taken back once, and only the mouse that came back.
    QTRY_VERIFY_WITH_TIMEOUT(record.entries().endsWith(STOP), WAIT_MS);
    QCOMPARE(record.entries().filter("direction:"), QStringList({GONE, STOP}));
    QVERIFY(back->grabbed());
    for (const auto &other : others)
        QVERIFY2(!other->grabbed(), qPrintable(other->devnode() + " was taken"));
    QCOMPARE(back->press(BTN_LEFT), 0);
    QVERIFY(switch_is(WE, "MOTION_WEST", "On"));
    QCOMPARE(back->release(BTN_LEFT), 0);
    QVERIFY(all_motion_off());
    QVERIFY(m_worker->stop_thread());
    const QStringList relocated =
        back->devnode() == saved ? QStringList() : QStringList{"relocated:" + back->devnode()};
    QCOMPARE(record.entries().filter("relocated:"), relocated);
}

// The mouse goes and comes many times a second, sometimes while it holds the mount moving.
void CaptureMountTest::quick_replugs_leak_nothing()
{
    SignalRecord record(*m_worker);
    // Connections of earlier commands close once the server has taken them.
    QTest::qWait(500);
    const int descriptors = open_descriptors();
    for (int i = 0; i < REPLUGS; ++i) {
        if (i % 2 == 0)
            QCOMPARE(m_mouse->press(BTN_LEFT), 0);
        QThread::msleep(i % 3 == 0 ? 0 : 40);
        m_mouse->destroy();
        QCOMPARE(m_mouse->create(VirtualDevice::mouse()), 0);
        QVERIFY2(input_descriptors() <= 1, "more than one input node open");
        QThread::msleep(i % 4 == 0 ? 0 : 60);
    }
    // Back in hand: one node held, nothing else left open, and a press works as ever.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return record.entries().endsWith(STOP) && !m_worker->isFinished() &&
                   open_count(m_mouse->devnode()) == 1;
        },
        WAIT_MS));
    QCOMPARE(input_descriptors(), 1);
    // The connections of the last stop close once the server has taken it.
    QTRY_COMPARE_WITH_TIMEOUT(open_descriptors(), descriptors, WAIT_MS);
    QVERIFY(all_motion_off());
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switch_is(WE, "MOTION_WEST", "On"));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QVERIFY(all_motion_off());
    QVERIFY(m_worker->stop_thread());
    QVERIFY(!record.entries().join(" | ").contains("error:"));
}

MIRVALO_UINPUT_TEST_MAIN(CaptureMountTest)
#include "tst_capturemount.moc"
