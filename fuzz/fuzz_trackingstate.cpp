// Any answer bytes, read for the tracking state of one device as the start of control reads
// them: only that device's first readable definition counts, and the state read is the one of
// that definition read alone; another device's copy of the same bytes before them changes
// nothing.
#include "fuzzcheck.h"
#include "mount/discovery/mountsettingsquery.h"
#include "mount/indi/indinames.h"
#include "mount/indi/indistreamframer.h"

namespace {

const QString DEVICE = QStringLiteral("Skywatcher Alt-Az");
const QStringList PROPERTIES{IndiNames::TRACK_STATE};

// The device's first well-formed tracking-state definition, as the stream reader cuts it out.
QByteArray first_definition(const QByteArray &bytes)
{
    IndiStreamFramer framer(
        [](const QString &tag, const QXmlStreamAttributes &attributes) {
            return tag == IndiNames::DEF_SWITCH_VECTOR &&
                   attributes.value(QLatin1String("device")) == DEVICE &&
                   attributes.value(QLatin1String("name")) == IndiNames::TRACK_STATE;
        },
        IndiStreamFramer::Decoding::Drop);
    QList<QByteArray> messages;
    framer.feed(bytes, messages);
    return messages.value(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const MountSettingsAnswer state = MountSettingsQuery::read(bytes, DEVICE, PROPERTIES);
    const QByteArray found = first_definition(bytes);
    const MountSettingsAnswer alone = MountSettingsQuery::read(found, DEVICE, PROPERTIES);
    check(state.definition.tracking == alone.definition.tracking);
    check(state.defined == alone.defined);
    if (found.isEmpty())
        check(!state.definition.tracking && state.defined.isEmpty());

    // Another device's copy first: a whole message of its own, whatever it holds.
    QByteArray other = found;
    other.replace("Skywatcher Alt-Az", "Skywatcher Alt-Az 2");
    if (!found.isEmpty()) {
        const MountSettingsAnswer after =
            MountSettingsQuery::read(other + bytes, DEVICE, PROPERTIES);
        check(after.definition.tracking == state.definition.tracking);
    }
    return 0;
}
