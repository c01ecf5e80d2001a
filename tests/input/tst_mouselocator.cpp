/*
 * Checks which device a capture drives when its saved node no longer belongs to the chosen mouse.
 * Each row creates that mouse, records its node and identity, destroys it, then creates other
 * devices so that the first takes the freed number. Exclusive readers hold the remaining devices
 * the capture must leave alone, and the worker starts on the saved node. The test then expects
 * either one error message or a button press that travels through the worker and the proxy to the
 * message sink. At the end the held devices must still deliver keys to their readers.
 */
#include "control/mousecapturethread.h"
#include "expectedmessages.h"
#include "input/deviceidentity.h"
#include "input/evdevlibrary.h"
#include "input/mouselocator.h"
#include "messagesink.h"
#include "mount/ulvasmountproxy.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <QSignalSpy>
#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

// QTest columns and QFETCH carry values in a QVariant, which needs this declaration; QVector of
// the type is then covered as well.
Q_DECLARE_METATYPE(VirtualDevice::Description)

namespace {

// An upper bound for each wait, not a delay: the waits end as soon as their condition holds, so
// only a failing run takes this long.
constexpr int WAIT_MS = 5000;

// These texts are compared in full with what error_signal carries, line breaks included, so a
// change of wording in the program has to be repeated here.
const QString NOT_FOUND = QStringLiteral(
    "A kiválasztott egér nem található (/dev/input/event* hiba).\nEllenőrizd a csatlakozást!");
const QString NOT_A_MOUSE =
    QStringLiteral("A kiválasztott eszköz nem egér, ezért a program nem foglalja le.\n"
                   "Válaszd ki újra az egeret a 'Külső egér kiválasztása' gombbal!");
const QString OTHER_MOUSE =
    QStringLiteral("A kiválasztott egér helyén most egy másik egér van, ezért a program nem "
                   "foglalja le.\nCsatlakoztasd a kiválasztott egeret, vagy válaszd ki újra a "
                   "'Külső egér kiválasztása' gombbal!");

using Descriptions = QVector<VirtualDevice::Description>;

VirtualDevice::Description other_mouse()
{
    // Same port string as the chosen mouse in the table, with another name and product, so the
    // port alone cannot tell the two apart.
    VirtualDevice::Description mouse = VirtualDevice::mouse_on("usb-1/input0");
    mouse.name = QStringLiteral("Mirvalo other mouse");
    mouse.product = 0xc52b;
    return mouse;
}

// The desktop's own reader of a device, holding it exclusively: a capture that tried to grab
// the device would fail, and every event written goes to this reader alone.
class HeldReader final
{
public:
    explicit HeldReader(const QString &node)
        : m_fd(::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        // EVIOCGRAB with a nonzero argument asks for the exclusive grab and fails while another
        // open handle has it. A failed open also leaves held() false.
        m_held = m_fd >= 0 && ::ioctl(m_fd, EVIOCGRAB, 1) == 0;
    }
    // Closing the descriptor gives up the grab too.
    ~HeldReader() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    HeldReader(const HeldReader &) = delete;
    HeldReader &operator=(const HeldReader &) = delete;

    bool held() const { return m_held; }
    // Whether an event with this code arrives within wait_ms.
    bool receives(unsigned int code, int wait_ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        // Events with other codes, such as the sync report after a key, are read and dropped, and
        // the search goes on.
        while (::poll(&p, 1, wait_ms) > 0) {
            input_event ev;
            if (::read(m_fd, &ev, sizeof ev) != sizeof ev)
                return false;
            if (ev.code == code)
                return true;
        }
        return false;
    }

private:
    int m_fd;
    bool m_held = false;
};

// Picks the first key the description declares, because the kernel drops events for codes a device
// did not announce. Without a key it returns 0.
unsigned int some_key_of(const VirtualDevice::Description &description)
{
    for (const VirtualDevice::Capability &cap : description.capabilities) {
        if (cap.type == EV_KEY)
            return cap.code;
    }
    return 0;
}

} // namespace

// The capture on a saved node whose device changed: the chosen mouse is unplugged, other devices
// come and take numbers, the mouse may come back under another one. Real uinput devices; a
// listening socket in place of the INDI server.
class MouseLocatorTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabs_only_the_chosen_mouse_data();
    void grabs_only_the_chosen_mouse();
};

void MouseLocatorTest::initTestCase()
{
    // A failure here makes QTest skip the test functions, which all need the library.
    QVERIFY(EvdevLibrary::load());
}

void MouseLocatorTest::grabs_only_the_chosen_mouse_data()
{
    QTest::addColumn<VirtualDevice::Description>("chosen");
    QTest::addColumn<bool>("identity_known");
    // Made in this order after the chosen mouse is gone; the first takes its number.
    QTest::addColumn<Descriptions>("later");
    // The first of them goes again, so the old number is free.
    QTest::addColumn<bool>("free_old_number");
    // Which of them the capture must drive; -1: none, it ends with the message.
    QTest::addColumn<int>("grabbed");
    QTest::addColumn<QString>("message");

    const VirtualDevice::Description usb1 = VirtualDevice::mouse_on("usb-1/input0");
    const VirtualDevice::Description keyboard = VirtualDevice::keyboard();
    const VirtualDevice::Description touchpad = VirtualDevice::touchpad();

    // grabbed is an index into later: here the keyboard is 0 and sits on the old node, and the
    // returned mouse is 1.
    QTest::newRow("a keyboard took its number, the mouse came back under another")
        << usb1 << true << Descriptions{keyboard, usb1} << false << 1 << QString();
    // The keyboard is destroyed again but keeps its place in the list, so the mouse is still index
    // 1.
    QTest::newRow("its number is free, the mouse came back under another")
        << usb1 << true << Descriptions{keyboard, usb1} << true << 1 << QString();
    QTest::newRow("another mouse took its number, the mouse came back under another")
        << usb1 << true << Descriptions{other_mouse(), usb1} << false << 1 << QString();
    // Index 1 is the same model on usb-2 and index 2 is on the original usb-1. The expected 2
    // shows that a matching port wins over an earlier device of the same model.
    QTest::newRow("back on its own port beside one of its model")
        << usb1 << true << Descriptions{keyboard, VirtualDevice::mouse_on("usb-2/input0"), usb1}
        << false << 2 << QString();
    // With a single candidate of the model, a different port is accepted.
    QTest::newRow("the only one of its model, on another port")
        << usb1 << true << Descriptions{keyboard, VirtualDevice::mouse_on("usb-3/input0")} << false
        << 1 << QString();

    QTest::newRow("gone, a keyboard has its number")
        << usb1 << true << Descriptions{keyboard} << false << -1 << NOT_A_MOUSE;
    QTest::newRow("gone, a touchpad has its number")
        << usb1 << true << Descriptions{touchpad} << false << -1 << NOT_A_MOUSE;
    // The keyboard only takes the number and leaves it again, so nothing is at the saved node and
    // the message is the one for a missing mouse.
    QTest::newRow("gone, its number is free")
        << usb1 << true << Descriptions{keyboard} << true << -1 << NOT_FOUND;
    QTest::newRow("gone, another mouse has its number")
        << usb1 << true << Descriptions{other_mouse()} << false << -1 << OTHER_MOUSE;
    // Two equal candidates and neither on the old port: the capture must not guess. The message
    // speaks of the keyboard, which is what the saved node now holds.
    QTest::newRow("two of its model, both on other ports")
        << usb1 << true
        << Descriptions{keyboard, VirtualDevice::mouse_on("usb-2/input0"),
                        VirtualDevice::mouse_on("usb-3/input0")}
        << false << -1 << NOT_A_MOUSE;

    // Settings from before the identity was kept: only the saved node counts.
    QTest::newRow("no identity, a keyboard has its number, the mouse another")
        << usb1 << false << Descriptions{keyboard, usb1} << false << -1 << NOT_A_MOUSE;
    QTest::newRow("no identity, a touchpad has its number")
        << usb1 << false << Descriptions{touchpad} << false << -1 << NOT_A_MOUSE;
    // The same device as in the row that expects OTHER_MOUSE; without an identity to compare,
    // being a mouse on the saved node is enough.
    QTest::newRow("no identity, another mouse has its number")
        << usb1 << false << Descriptions{other_mouse()} << false << 0 << QString();
}

void MouseLocatorTest::grabs_only_the_chosen_mouse()
{
    QFETCH(VirtualDevice::Description, chosen);
    QFETCH(bool, identity_known);
    QFETCH(Descriptions, later);
    QFETCH(bool, free_old_number);
    QFETCH(int, grabbed);
    QFETCH(QString, message);

    VirtualDevice original;
    QCOMPARE(original.create(chosen), 0);
    const QString saved = original.devnode();
    // The identity has to be read while the device exists; the destroy below frees its event
    // number for the next device.
    const std::optional<DeviceIdentity> identity = MouseLocator::identify(saved);
    QVERIFY(identity.has_value());
    QCOMPARE(identity->phys, chosen.phys);
    original.destroy();

    std::vector<std::unique_ptr<VirtualDevice>> devices;
    for (const VirtualDevice::Description &description : later) {
        devices.push_back(std::make_unique<VirtualDevice>());
        QCOMPARE(devices.back()->create(description), 0);
    }
    // The rows rest on the first new device getting the freed number. If something else on the
    // machine took it, the test stops here instead of checking the wrong situation.
    QCOMPARE(devices.front()->devnode(), saved);
    if (free_old_number)
        devices.front()->destroy();

    // Every device but the one to drive is held by another reader, so a grab on it would fail.
    std::vector<std::unique_ptr<HeldReader>> readers(devices.size());
    // A slot stays null for the device to drive and for a destroyed one, whose node is empty; the
    // last loop skips those. With grabbed at -1 no index matches, so every remaining device gets a
    // reader.
    for (size_t i = 0; i < devices.size(); ++i) {
        if (int(i) == grabbed || devices[i]->devnode().isEmpty())
            continue;
        readers[i] = std::make_unique<HeldReader>(devices[i]->devnode());
        QVERIFY(readers[i]->held());
    }

    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    MouseCaptureThread worker(proxy, saved,
                              identity_known ? identity : std::optional<DeviceIdentity>());
    // Both spies are connected before the start, so an early signal is not missed.
    QSignalSpy errors(&worker, &MouseCaptureThread::error_signal);
    QSignalSpy relocated(&worker, &MouseCaptureThread::device_relocated);
    worker.start();

    if (grabbed < 0) {
        QVERIFY2(worker.wait(WAIT_MS), "the capture did not end by itself");
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.takeFirst().at(0).toString(), message);
    } else {
        VirtualDevice &mouse = *devices[size_t(grabbed)];
        // The relocation signal is expected only if the mouse has a new node. In the last row of
        // the table the driven device sits on the saved node itself.
        if (mouse.devnode() != saved) {
            QTRY_COMPARE_WITH_TIMEOUT(relocated.size(), 1, WAIT_MS);
            QCOMPARE(relocated.takeFirst().at(0).toString(), mouse.devnode());
        }
        // The press has to wait for the grab, which shows that the worker has the device open.
        QVERIFY(QTest::qWaitFor([&] { return mouse.grabbed(); }, WAIT_MS));
        QCOMPARE(mouse.press(BTN_LEFT), 0);
        QCOMPARE(sink.wait_for_messages(1, WAIT_MS), expected::west());
        // Stopped before errors are counted, so that an error raised while the worker ends is
        // counted too.
        QVERIFY(worker.stop_thread());
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 0);
    }
    // takeFirst removed the one expected entry, so this catches a second relocation as well as one
    // in a row that should have none.
    QCOMPARE(relocated.size(), 0);

    // Whatever the capture left alone still reaches its other reader.
    for (size_t i = 0; i < devices.size(); ++i) {
        if (!readers[i])
            continue;
        // later and devices share their indexes, so the key comes from the description this very
        // device was made from.
        const unsigned int key = some_key_of(later[int(i)]);
        QCOMPARE(devices[i]->press(key), 0);
        QVERIFY2(readers[i]->receives(key, WAIT_MS), qPrintable(devices[i]->devnode()));
    }
}

MIRVALO_UINPUT_TEST_MAIN(MouseLocatorTest)
#include "tst_mouselocator.moc"
