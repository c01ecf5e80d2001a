// The permission notice for an ordinary user, on real kernel input devices (uinput, inside the
// VM): it appears only when no mouse node opens, names why, and points at the udev rule and sudo.
#include <QApplication>

#include "app/ulvasproxygui.h"
#include "input/evdevlibrary.h"
#include "modalanswerer.h"
#include "uinputtestmain.h"
#include "virtualdevice.h"
#include "workingdirectory.h"

#include <QDir>
#include <QFileInfo>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The customary id of the user nobody, used here as the group id too.
constexpr uid_t NOBODY = 65534;

// The effective ids of an ordinary user without supplementary groups while the object lives;
// the kernel checks device nodes against these.
class OrdinaryUser final
{
public:
    OrdinaryUser()
    {
        // The user id goes last: once it is dropped, the process may no longer change its groups.
        // A failed step skips the rest and leaves ok false.
        ok = ::setgroups(0, nullptr) == 0 && ::setegid(NOBODY) == 0 && ::seteuid(NOBODY) == 0;
    }
    // The reverse order: root's user id comes back first, because the group calls need it. That
    // works since only the effective id was changed. Afterwards group 0 is the only supplementary
    // group.
    ~OrdinaryUser()
    {
        ::seteuid(0);
        ::setegid(0);
        const gid_t root_group = 0;
        ::setgroups(1, &root_group);
    }
    // A copy's destructor would bring root back while the first object still lives.
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    bool ok = false;
};

struct Device
{
    QString kind; // "mouse" or "keyboard"
    bool open_to_all;
};

} // namespace

// Lets the list travel through a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QVector<Device>)

class VmStartupNoticeTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Kept for notice(), which resolves a relative program name against the directory the test
        // was started in.
        m_start_dir = QDir::currentPath();
        QVERIFY(EvdevLibrary::load());
        EVDEV_AVAILABLE = true;
    }

    void notice_data()
    {
        QTest::addColumn<QVector<Device>>("devices");
        QTest::addColumn<bool>("root");
        // Index into devices of the mouse the notice names, or -1 for no notice.
        QTest::addColumn<int>("refused");
        QTest::newRow("user who may open the mouse: no notice")
            << QVector<Device>{{"mouse", true}} << false << -1;
        QTest::newRow("user who may open one of two mice: no notice")
            << QVector<Device>{{"mouse", false}, {"mouse", true}} << false << -1;
        QTest::newRow("user who may open no mouse: notice")
            << QVector<Device>{{"mouse", false}} << false << 0;
        // The readable keyboard does not count as a mouse, and the notice must name the device at
        // index 1.
        QTest::newRow("user who may open only a keyboard: notice")
            << QVector<Device>{{"keyboard", true}, {"mouse", false}} << false << 1;
        QTest::newRow("user and no mouse plugged in: nothing refused, no notice")
            << QVector<Device>{{"keyboard", false}} << false << -1;
        QTest::newRow("root: no notice") << QVector<Device>{{"mouse", false}} << true << -1;
    }

    // Devices are made and their modes set as root, the window is built under the row's user, and
    // the recorded boxes are checked once root is back.
    void notice()
    {
        QFETCH(QVector<Device>, devices);
        QFETCH(bool, root);
        QFETCH(int, refused);
        // Filled in the order of devices, so refused indexes both. The devices live until the test
        // returns, and the checks below still ask for their nodes.
        std::vector<std::unique_ptr<VirtualDevice>> created;
        for (const Device &device : devices) {
            created.push_back(std::make_unique<VirtualDevice>());
            QCOMPARE(created.back()->create(device.kind == "mouse" ? VirtualDevice::mouse()
                                                                   : VirtualDevice::keyboard()),
                     0);
            const QByteArray node = created.back()->devnode().toLocal8Bit();
            // 0644 lets everyone read the node, 0600 its owner only. This must happen before root
            // is given up.
            QCOMPARE(::chmod(node.constData(), device.open_to_all ? 0644 : 0600), 0);
        }

        const WorkingDirectory dir;
        // Has to exist before the window, whose constructor alone is expected to bring up the
        // notice.
        ModalAnswerer answerer;
        {
            // Declared before the window, so it is destroyed after it: the window lives wholly
            // under the ordinary user, and root is back before the devices and the directory are
            // cleaned up.
            std::unique_ptr<OrdinaryUser> user;
            if (!root)
                user = std::make_unique<OrdinaryUser>();
            // For the root row user stays null and is not touched.
            QVERIFY(root || user->ok);
            UlvasProxyGUI window;
        }
        if (refused < 0) {
            QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.titles().join(", ")));
            return;
        }
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].title, QStringLiteral("Jogosultsági figyelmeztetés"));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Information);
        const QString prefix = QStringLiteral("A program egyik egeret sem tudja megnyitni (") +
                               created[refused]->devnode() +
                               QStringLiteral(": Permission denied).\nA Mirvalo csomag udev "
                                              "szabálya (70-mirvalo-mouse.rules) a gépnél "
                                              "bejelentkezett felhasználónak hozzáférést ad az "
                                              "egerekhez: telepítsd a csomagot, majd húzd ki és "
                                              "dugd vissza az egeret.\nVagy indítsd el 'sudo ");
        const QString suffix = QStringLiteral("' módon.");
        const QString text = answerer.boxes[0].text;
        // Only the command between the two fixed parts depends on how the test was started, so it
        // is cut out and checked separately.
        QVERIFY2(text.startsWith(prefix) && text.endsWith(suffix), qPrintable(text));
        // The command that started this very process, which must name this executable.
        const QString command =
            text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
        const QString program = command.section(QLatin1Char(' '), 0, 0);
        // Both sides are made canonical, so links and relative names compare equal: ./test started
        // in /build becomes /build/test. An absolute name ignores the start directory, and a name
        // that does not exist gives an empty path and fails.
        QCOMPARE(QFileInfo(QDir(m_start_dir), program).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

private:
    QString m_start_dir;
};

MIRVALO_UINPUT_TEST_GUI_MAIN(VmStartupNoticeTest)
#include "tst_vmstartupnotice.moc"
