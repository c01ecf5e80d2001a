// The package's udev rule with Debian's real udevd (inside the VM): the event node of a mouse
// gets the uaccess tag, which lets the user at the seat open it; keyboards and other devices get
// nothing. The package's maintainer scripts apply and withdraw it for devices already plugged in.
#include "uinputtestmain.h"
#include "virtualdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <linux/input.h>

namespace {

const QString UDEVD = QStringLiteral("/lib/systemd/systemd-udevd");
const QString RULES_DIR = QStringLiteral("/run/udev/rules.d");
const QString RULE = RULES_DIR + '/' + QFileInfo(QStringLiteral(MIRVALO_UDEV_RULE_FILE)).fileName();

// Exit code and standard output of a command; -1 when it did not run.
QPair<int, QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, QString()};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

int udevadm(const QStringList &arguments)
{
    return run(QStringLiteral("udevadm"), arguments).first;
}

// One property of the node as udevd recorded it, empty when absent.
QString udev_property(const QString &node, const QString &name)
{
    const QString info = run("udevadm", {"info", "--query=property", "--name=" + node}).second;
    for (const QString &line : info.split('\n'))
        if (line.startsWith(name + '='))
            return line.mid(name.size() + 1);
    return QString();
}

bool tagged(const QString &node)
{
    return udev_property(node, "CURRENT_TAGS").split(':').contains("uaccess");
}

// udevd reads a new device's event a moment after it was made, and a node number freed by the
// previous device may still carry that one's record: a change event for this very device, waited
// for, comes after its add event and renews the record.
bool wait_processed(const QString &node)
{
    const QString syspath = QStringLiteral("/sys/class/input/") + QFileInfo(node).fileName();
    const int rc = udevadm({"trigger", "--settle", "--action=change", syspath});
    return rc == 0 && udev_property(node, "ID_INPUT") == "1";
}

bool wait_tagged(const QString &node, bool uaccess)
{
    return QTest::qWaitFor([&] { return tagged(node) == uaccess; }, 30000);
}

// A finger-operated pad with buttons: udev's touchpad, not a mouse.
VirtualDevice::Description touchpad()
{
    VirtualDevice::Description description = VirtualDevice::touchpad();
    description.capabilities.append({EV_KEY, BTN_TOOL_FINGER});
    return description;
}

VirtualDevice::Description mouse_with_keyboard()
{
    VirtualDevice::Description description = VirtualDevice::mouse();
    description.name = QStringLiteral("Mirvalo test mouse with keyboard");
    // KEY_ESC up to KEY_D: what udev takes for a full keyboard.
    for (unsigned int key = KEY_ESC; key <= KEY_D; ++key)
        description.capabilities.append({EV_KEY, key});
    return description;
}

bool install_rule()
{
    QFile::remove(RULE);
    return QFile::copy(QStringLiteral(MIRVALO_UDEV_RULE_FILE), RULE);
}

// Without the rule under test: a link to /dev/null of the same name here hides any copy this
// machine has installed (the VM sees the host's /lib/udev/rules.d).
bool withdraw_rule()
{
    QFile::remove(RULE);
    return QFile::link(QStringLiteral("/dev/null"), RULE);
}

} // namespace

Q_DECLARE_METATYPE(VirtualDevice::Description)

class UdevRuleTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(UDEVD))
            QSKIP("udev is not installed (scripts/install-deps.sh test)");
        QVERIFY(QDir().mkpath(RULES_DIR));
        QVERIFY(withdraw_rule());
        // The VM runs its job in a chroot, where udevadm ignores control and trigger requests.
        qputenv("SYSTEMD_IGNORE_CHROOT", "1");
        QCOMPARE(run(UDEVD, {"--daemon"}).first, 0);
        QCOMPARE(udevadm({"control", "--ping", "--timeout=30"}), 0);
    }
    void cleanupTestCase() { udevadm({"control", "--exit"}); }
    void cleanup() { withdraw_rule(); }

    void tags_only_mice_data()
    {
        QTest::addColumn<VirtualDevice::Description>("device");
        QTest::addColumn<QString>("udev_kind");
        QTest::addColumn<bool>("uaccess");
        QTest::newRow("mouse") << VirtualDevice::mouse() << "ID_INPUT_MOUSE" << true;
        QTest::newRow("keyboard") << VirtualDevice::keyboard() << "ID_INPUT_KEY" << false;
        QTest::newRow("touchpad") << touchpad() << "ID_INPUT_TOUCHPAD" << false;
        QTest::newRow("mouse that is also a keyboard")
            << mouse_with_keyboard() << "ID_INPUT_KEYBOARD" << false;
    }

    void tags_only_mice()
    {
        QFETCH(VirtualDevice::Description, device);
        QFETCH(QString, udev_kind);
        QFETCH(bool, uaccess);
        QVERIFY(install_rule());
        QCOMPARE(udevadm({"control", "--reload"}), 0);
        VirtualDevice created;
        QCOMPARE(created.create(device), 0);
        QVERIFY(wait_processed(created.devnode()));
        // udevd saw the device as that kind, so the rule was asked about it.
        QCOMPARE(udev_property(created.devnode(), udev_kind), QStringLiteral("1"));
        QCOMPARE(tagged(created.devnode()), uaccess);
    }

    // A mouse plugged in before the package is installed gets access without a reboot, and
    // loses the tag when the package goes.
    void maintainer_scripts_apply_to_plugged_mice()
    {
        QVERIFY(withdraw_rule());
        QCOMPARE(udevadm({"control", "--reload"}), 0);
        VirtualDevice mouse;
        QCOMPARE(mouse.create(VirtualDevice::mouse()), 0);
        QVERIFY(wait_processed(mouse.devnode()));
        QCOMPARE(udev_property(mouse.devnode(), "ID_INPUT_MOUSE"), QStringLiteral("1"));
        QVERIFY(!tagged(mouse.devnode()));

        QVERIFY(install_rule());
        QCOMPARE(run(QStringLiteral(MIRVALO_POSTINST), {"configure"}).first, 0);
        QVERIFY(wait_tagged(mouse.devnode(), true));

        QVERIFY(withdraw_rule());
        QCOMPARE(run(QStringLiteral(MIRVALO_POSTRM), {"remove"}).first, 0);
        QVERIFY(wait_tagged(mouse.devnode(), false));
    }
};

MIRVALO_UINPUT_TEST_MAIN(UdevRuleTest)
#include "tst_udevrule.moc"
