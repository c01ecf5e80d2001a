// Any answer bytes: every mount is listed once and never empty, and when the
// answer is well-formed XML the list is what an XML reader finds: the devices
// of the "def...Vector" elements named TELESCOPE_MOTION_NS, in order, and
// nothing from comments, CDATA or processing instructions.
#include "mount/indi/answertext.h"
#include "mount/discovery/devicelistquery.h"
#include "fuzzcheck.h"

#include <QSet>
#include <QXmlStreamReader>
#include <optional>

namespace {

bool is_definition_name(const QStringRef &name)
{
    if (name.size() <= 9 || !name.startsWith(QLatin1String("def")) ||
        !name.endsWith(QLatin1String("Vector")))
        return false;
    for (const QChar c : name)
        if (c.unicode() >= 0x80 || !c.isLetter())
            return false;
    return true;
}

// Nothing when the answer, inside one root element, is not well-formed.
std::optional<QStringList> mounts_by_reader(const QString &text)
{
    QXmlStreamReader xml(QStringLiteral("<r>") + text + QStringLiteral("</r>"));
    QStringList mounts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            !is_definition_name(xml.qualifiedName()))
            continue;
        const QString device = xml.attributes().value(QLatin1String("device")).toString();
        if (xml.attributes().value(QLatin1String("name")) == QLatin1String("TELESCOPE_MOTION_NS") &&
            !device.isEmpty() && !mounts.contains(device))
            mounts.append(device);
    }
    if (xml.hasError())
        return std::nullopt;
    return mounts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QStringList mounts = DeviceListQuery::mounts_in(bytes);
    QSet<QString> seen;
    for (const QString &mount : mounts) {
        check(!mount.isEmpty());
        check(!seen.contains(mount));
        seen.insert(mount);
    }
    if (const auto expected = mounts_by_reader(decode_answer_text(bytes)))
        check(mounts == *expected);
    return 0;
}
