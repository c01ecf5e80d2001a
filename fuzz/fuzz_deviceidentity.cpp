// Any text as the identity line of config.ini: what it reads back writes as
// one line of printable ASCII that reads as the same identity; and any name
// and port bytes a device reports survive writing and reading.
#include "input/deviceidentity.h"
#include "fuzzcheck.h"

namespace {

void check_line(const QString &line)
{
    for (const QChar c : line)
        check((c.unicode() > 0x20 && c.unicode() < 0x7f) || c == QLatin1Char(' '));
    check(!line.contains(QLatin1String("  ")));
}

void check_round_trip(const DeviceIdentity &identity)
{
    const QString line = identity.to_text();
    check_line(line);
    const std::optional<DeviceIdentity> read = DeviceIdentity::from_text(line);
    check(read && *read == identity && read->phys == identity.phys);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (const auto identity = DeviceIdentity::from_text(QString::fromUtf8(bytes)))
        check_round_trip(*identity);

    // The bytes split at the first NUL into a name and a port, as a device could report them.
    const int split = bytes.indexOf('\0');
    DeviceIdentity reported;
    reported.name = split < 0 ? bytes : bytes.left(split);
    reported.phys = split < 0 ? QByteArray() : bytes.mid(split + 1);
    reported.bustype = size > 0 ? data[0] : 0;
    reported.vendor = quint16(size > 1 ? data[1] << 8 : 0);
    check_round_trip(reported);
    return 0;
}
