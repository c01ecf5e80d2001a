// Any answer bytes, read for the tracking state of one device as the start of
// control reads it: the search keeps only that device's definition, finding
// what the pattern finds when openings of other devices' tags are passed over,
// and the state read is the one of that definition alone.
#include "mount/indi/answertext.h"
#include "mount/indi/definitionsearch.h"
#include "fuzzcheck.h"
#include "mount/indi/slewratedefinition.h"
#include "mount/indi/starttag.h"

#include <QRegularExpression>

namespace {

const QString PROPERTY = QStringLiteral("TELESCOPE_TRACK_STATE");
const QString DEVICE = QStringLiteral("Skywatcher Alt-Az");
const QString OPENING = QStringLiteral("<defSwitchVector");

// The pattern backtracks quadratically, so it only checks short inputs.
constexpr int PATTERN_CHECK_CHARS = 16 * 1024;

// The pattern tried at each opening; an opening of another device's start tag
// moves the search past that tag.
QString search_by_pattern(const QString &text)
{
    static const QRegularExpression pattern(OPENING + QStringLiteral("[^>]*name=\"") + PROPERTY +
                                                QStringLiteral("\".*?</defSwitchVector>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (int start = text.indexOf(OPENING); start >= 0; start = text.indexOf(OPENING, start + 1)) {
        const QRegularExpressionMatch match = pattern.match(
            text, start, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch())
            continue;
        const int tagEnd = text.indexOf(QLatin1Char('>'), start);
        if (start_tag_attributes(text.mid(start, tagEnd + 1 - start))
                .value(QLatin1String("device")) == DEVICE)
            return match.captured(0);
        start = tagEnd;
    }
    return {};
}

bool same_state(const SlewRateDefinition &a, const SlewRateDefinition &b)
{
    return a.names == b.names && a.labels == b.labels && a.on_index == b.on_index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString text = decode_answer_text(bytes);
    const QString found = find_definition(text, PROPERTY, DEVICE);
    if (text.size() <= PATTERN_CHECK_CHARS)
        check(found == search_by_pattern(text));

    QString error;
    const SlewRateDefinition state = SlewRateDefinition::parse(bytes, error, PROPERTY, DEVICE);
    QString alone_error;
    const SlewRateDefinition alone =
        SlewRateDefinition::parse(found.toUtf8(), alone_error, PROPERTY);
    check(same_state(state, alone) && error == alone_error);
    if (found.isEmpty())
        check(state.names.isEmpty() && error.isEmpty());
    if (state.on_index)
        check(*state.on_index >= 0 && *state.on_index < state.names.size());
    return 0;
}
