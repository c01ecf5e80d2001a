// Any answer bytes, read as the start of control reads them: the rates stay within their caps,
// the rate in use is among those read, only the properties asked for count, each once, and
// the answer cut short gives the rates of the whole once they are there.
#include "fuzzcheck.h"
#include "mount/discovery/mountsettingsquery.h"
#include "mount/indi/indinames.h"

namespace {

const QString DEVICE = QStringLiteral("Skywatcher Alt-Az");
const QStringList PROPERTIES{IndiNames::SLEW_RATE, IndiNames::TRACK_STATE};

void check_caps(const RateAndTrackingDefinition &definition)
{
    check(definition.names.size() == definition.labels.size());
    check(definition.names.size() <= RateAndTrackingDefinition::MAX_RATES);
    for (const QString &label : definition.labels)
        check(!label.isEmpty() && label.size() <= RateAndTrackingDefinition::MAX_LABEL_LENGTH);
    for (const QString &name : definition.names)
        check(!name.isEmpty() && name.size() <= RateAndTrackingDefinition::MAX_NAME_LENGTH);
    if (definition.on_index)
        check(*definition.on_index >= 0 && *definition.on_index < definition.names.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const MountSettingsAnswer whole = MountSettingsQuery::read(bytes, DEVICE, PROPERTIES);
    check_caps(whole.definition);
    // A property counts once, and only one asked for.
    for (const QString &property : whole.defined) {
        check(PROPERTIES.contains(property));
        check(whole.defined.count(property) == 1);
    }
    if (!whole.defined.contains(IndiNames::SLEW_RATE))
        check(whole.definition.names.isEmpty());
    if (!whole.defined.contains(IndiNames::TRACK_STATE))
        check(!whole.definition.tracking);
    // Rates read from the answer cut anywhere are the ones the whole answer gives: the first
    // definition counts, and nothing after it changes it.
    const int cut = size > 0 ? data[0] % (int(size) + 1) : 0;
    const MountSettingsAnswer first = MountSettingsQuery::read(bytes.left(cut), DEVICE, PROPERTIES);
    if (first.defined.contains(IndiNames::SLEW_RATE)) {
        check(first.definition.names == whole.definition.names);
        check(first.definition.labels == whole.definition.labels);
        check(first.definition.on_index == whole.definition.on_index);
    }
    return 0;
}
