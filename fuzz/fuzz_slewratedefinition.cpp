// Any answer bytes: the parser stays within its caps, and the one-pass search
// finds what the pattern it replaced finds.
#include "mount/indi/definitionsearch.h"
#include "fuzzcheck.h"
#include "mount/indi/slewratedefinition.h"

#include <QRegularExpression>

namespace {

// The pattern backtracks quadratically, so it only checks short inputs.
constexpr size_t PATTERN_CHECK_BYTES = 16 * 1024;

void check_caps(const SlewRateDefinition &definition, const QString &error)
{
    check(definition.names.size() == definition.labels.size());
    check(definition.names.size() <= SlewRateDefinition::MAX_RATES);
    // An error and names exclude each other; an empty result without an error is accepted too.
    check(error.isEmpty() || definition.names.isEmpty());
    for (const QString &label : definition.labels)
        check(!label.isEmpty() && label.size() <= SlewRateDefinition::MAX_LABEL_LENGTH);
    for (const QString &name : definition.names)
        check(name.size() <= SlewRateDefinition::MAX_NAME_LENGTH);
    if (definition.on_index)
        check(*definition.on_index >= 0 && *definition.on_index < definition.names.size());
}

// When nothing matches, captured(0) is a null string, and QString's == takes null and empty as
// equal, so find_definition() may return either.
void check_search(const QByteArray &bytes)
{
    // Compiled once for all inputs. The lazy .*? ends at the first closing tag, and the option
    // lets it run across line breaks.
    static const QRegularExpression pattern(
        QStringLiteral("<defSwitchVector[^>]*name=\"TELESCOPE_SLEW_RATE\".*?</defSwitchVector>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromUtf8(bytes);
    check(find_definition(text, QStringLiteral("TELESCOPE_SLEW_RATE")) ==
          pattern.match(text).captured(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QString error;
    // The error goes in by reference, so check_caps() reads what parse() wrote, in whatever order
    // the two arguments are evaluated.
    check_caps(SlewRateDefinition::parse(bytes, error), error);
    if (size <= PATTERN_CHECK_BYTES)
        check_search(bytes);
    return 0;
}
