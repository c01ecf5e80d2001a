/*
 * Presses buttons on a virtual mouse and checks the far end, the simulator's switches, together
 * with the signals the worker emits on the way. One server serves the whole run, while init()
 * builds a new proxy, mouse and worker for each test, in that order because the worker is given
 * the proxy and the mouse's node. The tests then alternate input events with bounded waits on the
 * simulator.
 */
#include "evdevlibrary.h"
#include "indiserverfixture.h"
#include "mousecapturethread.h"
#include "opennodes.h"
#include "signalrecord.h"
#include "uinputtestmain.h"
#include "ulvasmountproxy.h"
#include "virtualdevice.h"

#include <cerrno>
#include <cstring>
#include <linux/input.h>
#include <memory>

namespace {

constexpr int WAIT_MS = 5000;
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");
const QString NS = QStringLiteral("TELESCOPE_MOTION_NS");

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
    void gesturesDriveTheSimulator();
    void unplugMidHoldLeavesMountStopped();

private:
    bool switchIs(const QString &property, const QString &element, const QString &value)
    {
        return m_server.waitFor(property, element, value, WAIT_MS);
    }
    // The four switches are awaited one after another, each for up to WAIT_MS, so this is no
    // snapshot of a single instant.
    bool allMotionOff()
    {
        return switchIs(WE, "MOTION_WEST", "Off") && switchIs(WE, "MOTION_EAST", "Off") &&
               switchIs(NS, "MOTION_NORTH", "Off") && switchIs(NS, "MOTION_SOUTH", "Off");
    }

    // Simulator state outlives a test: the gesture test leaves 4x selected and tracking on. Qt
    // Test runs slots in declaration order, so that test comes first and still finds 3x.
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
                                                m_server.deviceName());
    m_proxy->fetch_slew_rates();
    m_mouse = std::make_unique<VirtualDevice>();
    QCOMPARE(m_mouse->create(VirtualDevice::mouse()), 0);
    m_worker = std::make_unique<MouseCaptureThread>(*m_proxy, m_mouse->devnode());
    m_worker->start();
    QVERIFY(wait_open_count(m_mouse->devnode(), 1));
}

void CaptureMountTest::cleanup()
{
    // The pointer is null if init() returned before making the worker. The worker is stopped and
    // destroyed before the mouse and the proxy it was given by reference.
    if (m_worker)
        m_worker->stop_thread();
    m_worker.reset();
    m_mouse.reset();
    m_proxy.reset();
}

void CaptureMountTest::gesturesDriveTheSimulator()
{
    SignalRecord record(*m_worker);
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switchIs(WE, "MOTION_WEST", "On"));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    // Nothing is awaited between the release and this press: a second left press straight after
    // the first click means north, not west.
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switchIs(NS, "MOTION_NORTH", "On"));
    QVERIFY(switchIs(WE, "MOTION_WEST", "Off"));
    QCOMPARE(m_mouse->release(BTN_LEFT), 0);
    QVERIFY(allMotionOff());

    QCOMPARE(m_mouse->press(BTN_RIGHT), 0);
    QVERIFY(switchIs(WE, "MOTION_EAST", "On"));
    QCOMPARE(m_mouse->release(BTN_RIGHT), 0);
    QVERIFY(allMotionOff());

    QCOMPARE(m_mouse->press(BTN_MIDDLE), 0);
    QCOMPARE(m_mouse->release(BTN_MIDDLE), 0);
    QVERIFY(switchIs("TELESCOPE_TRACK_STATE", "TRACK_ON", "On"));

    // The simulator starts at 3x (Find); one step up selects 4x.
    QCOMPARE(m_mouse->wheel(1), 0);
    QVERIFY(switchIs("TELESCOPE_SLEW_RATE", "4x", "On"));

    // With the worker ended, no further signal can follow the list read below.
    QVERIFY(m_worker->stop_thread());
    QCOMPARE(record.entries(), (QStringList{"direction:NYUGAT / BALRA", "direction:ÁLL (Stop)",
                                            "direction:ÉSZAK / FEL", "direction:ÁLL (Stop)",
                                            "direction:KELET / JOBBRA", "direction:ÁLL (Stop)",
                                            "tracking:true", "rate:Max"}));
}

void CaptureMountTest::unplugMidHoldLeavesMountStopped()
{
    SignalRecord record(*m_worker);
    QCOMPARE(m_mouse->press(BTN_LEFT), 0);
    QVERIFY(switchIs(WE, "MOTION_WEST", "On"));
    // The button is still held and no release is sent, so the motion has to end because the device
    // is gone.
    m_mouse->destroy();
    // No stop is requested here; the worker must end by itself.
    QVERIFY2(m_worker->wait(WAIT_MS), "the worker did not end after the unplug");
    QVERIFY(allMotionOff());
    const QStringList entries = record.entries();
    // last() needs a non-empty list. Just the last entry is compared, since the press has already
    // produced a direction entry.
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.last(), "error:evdev hiba: " + QString::fromLocal8Bit(std::strerror(ENODEV)));
}

MIRVALO_UINPUT_TEST_MAIN(CaptureMountTest)
#include "tst_capturemount.moc"
