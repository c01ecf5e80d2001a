#include "input/deviceidentity.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString BUS = QStringLiteral("bus");
const QString VENDOR = QStringLiteral("vendor");
const QString PRODUCT = QStringLiteral("product");
const QString PHYS = QStringLiteral("phys");
const QString NAME = QStringLiteral("name");

// Names and paths may hold anything, blanks, "=", "%" and bytes that are no UTF-8 included:
// every byte outside this set goes out as %XX, so the value stays one word of plain ASCII.
const QByteArray KEPT_AS_IS = QByteArrayLiteral(":/");

QString encoded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(KEPT_AS_IS));
}

std::optional<QByteArray> decoded(const QString &text)
{
    static const QRegularExpression well_formed(
        QStringLiteral("^(?:[A-Za-z0-9._~:/-]|%[0-9A-Fa-f]{2})*$"));
    if (!well_formed.match(text).hasMatch())
        return std::nullopt;
    return QByteArray::fromPercentEncoding(text.toLatin1());
}

QString hex4(quint16 number)
{
    return QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0'));
}

std::optional<quint16> from_hex4(const QString &text)
{
    static const QRegularExpression four_digits(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    if (!four_digits.match(text).hasMatch())
        return std::nullopt;
    return static_cast<quint16>(text.toUInt(nullptr, 16));
}

// key=value words; nothing when a word has no "=" or a key comes twice.
std::optional<QHash<QString, QString>> split_words(const QString &text)
{
    QHash<QString, QString> values;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int equals = word.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return std::nullopt;
        const QString key = word.left(equals);
        if (values.contains(key))
            return std::nullopt;
        values.insert(key, word.mid(equals + 1));
    }
    return values;
}

} // namespace

bool DeviceIdentity::operator==(const DeviceIdentity &other) const
{
    return same_model(other) && phys == other.phys;
}

bool DeviceIdentity::same_model(const DeviceIdentity &other) const
{
    return name == other.name && bustype == other.bustype && vendor == other.vendor &&
           product == other.product;
}

QString DeviceIdentity::display_name() const
{
    return QString::fromUtf8(name);
}

QString DeviceIdentity::to_text() const
{
    // Joined, not arg()-ed: an encoded value such as "%01" would count as a place marker.
    const QStringList words{
        BUS + QLatin1Char('=') + hex4(bustype), VENDOR + QLatin1Char('=') + hex4(vendor),
        PRODUCT + QLatin1Char('=') + hex4(product), PHYS + QLatin1Char('=') + encoded(phys),
        NAME + QLatin1Char('=') + encoded(name)};
    return words.join(QLatin1Char(' '));
}

std::optional<DeviceIdentity> DeviceIdentity::from_text(const QString &text)
{
    const std::optional<QHash<QString, QString>> values = split_words(text);
    if (!values)
        return std::nullopt;
    const std::optional<quint16> bustype = from_hex4(values->value(BUS));
    const std::optional<quint16> vendor = from_hex4(values->value(VENDOR));
    const std::optional<quint16> product = from_hex4(values->value(PRODUCT));
    // phys and name may be empty, but not absent.
    if (!values->contains(PHYS) || !values->contains(NAME))
        return std::nullopt;
    const std::optional<QByteArray> phys = decoded(values->value(PHYS));
    const std::optional<QByteArray> name = decoded(values->value(NAME));
    if (!bustype || !vendor || !product || !phys || !name)
        return std::nullopt;
    return DeviceIdentity{*name, *bustype, *vendor, *product, *phys};
}
