/*
 * Checks that a mouse identity survives being written as text, saved to config.ini and read back,
 * and that damaged text is turned down. to_text() gives five key=value words separated by single
 * blanks, with awkward bytes percent-encoded; from_text() returns an empty optional for what it
 * cannot accept. The data functions supply the rows for the test of the same name. init() moves
 * the process into an empty directory because the tests open CONFIG_FILE in the current one, and
 * cleanup() moves it back.
 */
#include "input/deviceidentity.h"
#include "settings/config.h"

#include <QtTest>
#include <memory>

// Needed at global scope so that an identity can be a test data column.
Q_DECLARE_METATYPE(DeviceIdentity)

namespace {

// The values are name, bus, vendor, product and phys, while the text form puts the name last.
const DeviceIdentity USB_MOUSE{QByteArrayLiteral("Logitech USB Optical Mouse"), 0x0003, 0x046d,
                               0xc077, QByteArrayLiteral("usb-0000:00:14.0-1/input0")};

// Fixed ids, for rows in which the text fields alone matter.
DeviceIdentity named(const QByteArray &name, const QByteArray &phys = QByteArray())
{
    return DeviceIdentity{name, 0x0003, 0x1234, 0xabcd, phys};
}

} // namespace

// The text form of a mouse's identity, alone and on its way through config.ini. Each test runs
// in a fresh working directory.
class DeviceIdentityTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writes_one_line_of_words();
    void round_trips_through_config_data();
    void round_trips_through_config();
    void refuses_malformed_text_data();
    void refuses_malformed_text();
    void ignores_keys_it_does_not_know();
    void config_without_identity_keeps_its_form();

private:
    // Made anew for each test; destroying it deletes the directory with the config file in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous_dir;
};

void DeviceIdentityTest::init()
{
    m_previous_dir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void DeviceIdentityTest::cleanup()
{
    // Leave the directory before it is deleted, or the process would stay in one that no longer
    // exists.
    QDir::setCurrent(m_previous_dir);
    m_dir.reset();
}

void DeviceIdentityTest::writes_one_line_of_words()
{
    // Pins the exact text: ids have four lower-case hex digits, a blank becomes %20, and colons,
    // dots, dashes and slashes stay as they are.
    QCOMPARE(USB_MOUSE.to_text(),
             QStringLiteral("bus=0003 vendor=046d product=c077 phys=usb-0000:00:14.0-1/input0 "
                            "name=Logitech%20USB%20Optical%20Mouse"));
    QVERIFY(save_config(QStringLiteral("EQ6"), QStringLiteral("/dev/input/event4"),
                        USB_MOUSE.to_text()));
    QFile file(QString::fromLatin1(CONFIG_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte for byte, including the blank line that closes the section.
    QCOMPARE(file.readAll(),
             QByteArrayLiteral("[Settings]\ndevice_name = EQ6\nexternal_mouse_path = "
                               "/dev/input/event4\nexternal_mouse_id = bus=0003 vendor=046d "
                               "product=c077 phys=usb-0000:00:14.0-1/input0 "
                               "name=Logitech%20USB%20Optical%20Mouse\n\n"));
}

void DeviceIdentityTest::round_trips_through_config_data()
{
    QTest::addColumn<DeviceIdentity>("identity");

    QTest::newRow("a USB mouse") << USB_MOUSE;
    // Empty fields must still be written as "phys=" and "name=", or the count of five words would
    // not hold.
    QTest::newRow("no name, no phys, all ids zero") << DeviceIdentity{};
    QTest::newRow("largest ids") << DeviceIdentity{"m", 0xffff, 0xffff, 0xffff, "p"};
    QTest::newRow("blanks at both ends of the name") << named("  Mouse  ");
    QTest::newRow("the INI reader's separators and comment marks")
        << named("a = b: c ; d # e [Settings]");
    // A percent sign must itself be encoded: a raw "%2F" in the name would come back as "/".
    QTest::newRow("percent signs, also ones that look like place markers")
        << named("100% %1 %01 %% %(x)s %2F");
    // Left unencoded, this name would split into two words and bring a second bus key.
    QTest::newRow("the text form's own separators") << named("bus=0003 name=x", "phys=1 2");
    QTest::newRow("line breaks, a tab and other control bytes") << named("a\nb\r\nc\td\x01\x7f");
    QTest::newRow("UTF-8") << named("Egér – ÉKEZETES", "usb-ő/input0");
    // name and phys are byte arrays, so bytes that no QString can carry as text must come back
    // unchanged too.
    QTest::newRow("bytes that are no UTF-8") << named("\xff\xfe\x80 mouse", "\xc3");
    QTest::newRow("quotes and backslashes") << named("\"x\" 'y' \\z\\");
}

void DeviceIdentityTest::round_trips_through_config()
{
    QFETCH(DeviceIdentity, identity);

    const QString text = identity.to_text();
    // split() keeps empty parts, so a doubled, leading or trailing blank would also raise the
    // count.
    QCOMPARE(text.split(QLatin1Char(' ')).size(), 5);
    // Printable ASCII and the separating blank are all that may appear, which keeps the value on
    // one line of the file.
    for (const QChar c : text)
        QVERIFY2((c.unicode() > 0x20 && c.unicode() < 0x7f) || c == QLatin1Char(' '),
                 qPrintable(text));

    QVERIFY(save_config(QStringLiteral("Mount"), QStringLiteral("/dev/input/event3"), text));
    const StoredSettings loaded = load_config();
    QCOMPARE(loaded.external_mouse_path, QStringLiteral("/dev/input/event3"));
    QCOMPARE(loaded.external_mouse_id, text);
    // Parses what load_config() returned, not the local text, so the file is part of the round
    // trip.
    const std::optional<DeviceIdentity> back = DeviceIdentity::from_text(loaded.external_mouse_id);
    QVERIFY(back.has_value());
    // The two byte fields are compared on their own first so that a failure shows their values;
    // the last check covers the ids as well.
    QCOMPARE(back->name, identity.name);
    QCOMPARE(back->phys, identity.phys);
    QVERIFY(*back == identity);
}

void DeviceIdentityTest::refuses_malformed_text_data()
{
    QTest::addColumn<QString>("text");

    // The rows that append to this valid text differ from it by the appended word alone, so that
    // word must be the cause of the refusal.
    const QString good = USB_MOUSE.to_text();
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ");
    QTest::newRow("name missing") << QStringLiteral(
        "bus=0003 vendor=046d product=c077 phys=usb-1/input0");
    QTest::newRow("vendor missing")
        << QStringLiteral("bus=0003 product=c077 phys=usb-1/input0 name=M");
    QTest::newRow("a key twice") << good + QStringLiteral(" name=Other");
    QTest::newRow("a word without =") << good + QStringLiteral(" stray");
    QTest::newRow("an empty key") << good + QStringLiteral(" =x");
    // An empty "phys=" is valid, as the all-empty identity shows, so the bad id is the one fault
    // in this row.
    QTest::newRow("id not hex") << QStringLiteral("bus=0003 vendor=04g6 product=c077 phys= name=M");
    QTest::newRow("id too long") << QStringLiteral(
        "bus=0003 vendor=1046d product=c077 phys= name=M");
    // Four digits are required even for small numbers: 0003 is accepted, 3 is not.
    QTest::newRow("id too short") << QStringLiteral("bus=3 vendor=046d product=c077 phys= name=M");
    QTest::newRow("lone percent sign")
        << QStringLiteral("bus=0003 vendor=046d product=c077 phys= name=100%");
    QTest::newRow("percent sign without two hex digits")
        << QStringLiteral("bus=0003 vendor=046d product=c077 phys=%zz name=M");
    // to_text() would write this name as M%231; the raw character is refused, not read leniently.
    QTest::newRow("a character that is always encoded")
        << QStringLiteral("bus=0003 vendor=046d product=c077 phys= name=M#1");
    QTest::newRow("text that is not ASCII")
        << QStringLiteral("bus=0003 vendor=046d product=c077 phys= name=Egér");
}

void DeviceIdentityTest::refuses_malformed_text()
{
    QFETCH(QString, text);
    QVERIFY(!DeviceIdentity::from_text(text).has_value());
}

void DeviceIdentityTest::ignores_keys_it_does_not_know()
{
    // The extra words stand before and after the known ones, so neither position may matter.
    // Unlike a repeated or empty key, an unknown key is skipped.
    const std::optional<DeviceIdentity> read = DeviceIdentity::from_text(
        QStringLiteral("uniq=ab:cd ") + USB_MOUSE.to_text() + QStringLiteral(" version=0110"));
    QVERIFY(read.has_value());
    QVERIFY(*read == USB_MOUSE);
}

void DeviceIdentityTest::config_without_identity_keeps_its_form()
{
    QFile file(QString::fromLatin1(CONFIG_FILE));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\ndevice_name = EQ6\nexternal_mouse_path = /dev/input/event4\n\n");
    // Closed so that the text is on disk before load_config() reads it; the same QFile is opened
    // again below.
    file.close();
    const StoredSettings loaded = load_config();
    QCOMPARE(loaded.external_mouse_path, QStringLiteral("/dev/input/event4"));
    QCOMPARE(loaded.external_mouse_id, QString());
    // An absent key loads as an empty string, and that must read as no identity, not as one with
    // empty fields.
    QVERIFY(!DeviceIdentity::from_text(loaded.external_mouse_id).has_value());

    // With an empty id, save_config() must leave the key out altogether, so the file comes back
    // byte for byte as it was.
    QVERIFY(save_config(loaded.device_name, loaded.external_mouse_path, loaded.external_mouse_id));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArrayLiteral(
                 "[Settings]\ndevice_name = EQ6\nexternal_mouse_path = /dev/input/event4\n\n"));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(DeviceIdentityTest)
#include "tst_deviceidentity.moc"
