#include "mount/indi/rateandtrackingdefinition.h"

#include "mount/indi/indinames.h"

#include <QCoreApplication>

namespace {

const QChar ELLIPSIS(0x2026);

// Shortened visibly, and never between the two halves of a surrogate pair.
QString capped_label(const QString &label, int &shortened)
{
    if (label.size() <= RateAndTrackingDefinition::MAX_LABEL_LENGTH)
        return label;
    ++shortened;
    int keep = RateAndTrackingDefinition::MAX_LABEL_LENGTH - 1;
    if (label.at(keep).isLowSurrogate())
        --keep;
    return label.left(keep) + ELLIPSIS;
}

bool is_on(const QString &text)
{
    return text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
}

// The switches of a definition, capped; the name of the last one On.
struct Switches
{
    RateAndTrackingDefinition &into;
    QString on_name;

    void add(const IndiVector::Element &element)
    {
        // A switch without a name cannot be selected; leave it out entirely.
        if (element.tag != IndiNames::DEF_SWITCH || element.name.isEmpty())
            return;
        // The name goes back to the server on every wheel step and cannot be shortened.
        if (element.name.size() > RateAndTrackingDefinition::MAX_NAME_LENGTH) {
            ++into.long_names;
            return;
        }
        if (into.names.size() >= RateAndTrackingDefinition::MAX_RATES) {
            ++into.extra_rates;
            return;
        }
        if (is_on(element.text)) {
            into.on_index = into.names.size();
            on_name = element.name;
        }
        into.names.append(element.name);
        into.labels.append(capped_label(element.label.isEmpty() ? element.name : element.label,
                                        into.shortened_labels));
    }
};

} // namespace

bool RateAndTrackingDefinition::read(const IndiVector &vector)
{
    if (vector.tag != IndiNames::DEF_SWITCH_VECTOR)
        return false;
    if (vector.name == IndiNames::SLEW_RATE) {
        names.clear();
        labels.clear();
        on_index.reset();
        shortened_labels = long_names = extra_rates = 0;
        Switches switches{*this, {}};
        for (const IndiVector::Element &element : vector.elements)
            switches.add(element);
        return true;
    }
    if (vector.name != IndiNames::TRACK_STATE)
        return false;
    // Read with the same caps as the rates, into a definition of its own.
    RateAndTrackingDefinition state;
    Switches switches{state, {}};
    for (const IndiVector::Element &element : vector.elements)
        switches.add(element);
    tracking.reset();
    if (state.on_index)
        tracking = switches.on_name == IndiNames::TRACK_ON;
    return true;
}

QStringList RateAndTrackingDefinition::cap_notices() const
{
    QStringList lines;
    if (shortened_labels > 0)
        lines.append(QCoreApplication::translate(
                         "RateAndTrackingDefinition",
                         "Túl hosszú Slew Rate címke rövidítve %1 karakterre (%2 db).")
                         .arg(MAX_LABEL_LENGTH)
                         .arg(shortened_labels));
    if (long_names > 0)
        lines.append(
            QCoreApplication::translate("RateAndTrackingDefinition",
                                        "Túl hosszú nevű Slew Rate kihagyva (%1 db, legfeljebb %2 "
                                        "karakter használható).")
                .arg(long_names)
                .arg(MAX_NAME_LENGTH));
    if (extra_rates > 0)
        lines.append(
            QCoreApplication::translate("RateAndTrackingDefinition",
                                        "Túl sok Slew Rate (%1), csak az első %2 használata.")
                .arg(MAX_RATES + extra_rates)
                .arg(MAX_RATES));
    return lines;
}
