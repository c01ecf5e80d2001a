// Any answer bytes: every mount is listed once and never empty, and when the
// answer is well-formed XML messages one after another the list is what an XML
// reader finds: the devices of the "def...Vector" messages named
// TELESCOPE_MOTION_NS, in order, and nothing from comments, CDATA or processing
// instructions.
#include "fuzzcheck.h"
#include "indimessagetags.h"
#include "mount/discovery/devicelistquery.h"
#include "mount/indi/answertext.h"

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

// Passes over the element the reader stands on; false when it holds what the stream reader
// takes for a broken message: an INDI message, or an element of its own name.
bool pass_over(QXmlStreamReader &xml, const QStringRef &top)
{
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (is_message_tag(xml.qualifiedName()) || xml.qualifiedName() == top)
                return false;
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return true;
}

// Nothing when the answer, inside one root element, is not well-formed, or holds a message
// inside another.
std::optional<QStringList> mounts_by_reader(const QString &text)
{
    QXmlStreamReader xml(QStringLiteral("<r>") + text + QStringLiteral("</r>"));
    if (!xml.readNextStartElement())
        return std::nullopt;
    QStringList mounts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString top = xml.qualifiedName().toString();
        const QString device = xml.attributes().value(QLatin1String("device")).toString();
        if (is_definition_name(xml.qualifiedName()) &&
            xml.attributes().value(QLatin1String("name")) == QLatin1String("TELESCOPE_MOTION_NS") &&
            !device.isEmpty() && !mounts.contains(device))
            mounts.append(device);
        if (!pass_over(xml, QStringRef(&top)))
            return std::nullopt;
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
