#include "mount/indi/definitionsearch.h"

#include "mount/indi/starttag.h"

#include <utility>

namespace {

const QString OPENING = QStringLiteral("<defSwitchVector");
const QString CLOSING = QStringLiteral("</defSwitchVector>");

// The next occurrence of needle at or after from; remembers the last answer,
// so that a scan whose positions only grow reads the text once.
class ForwardSearch final
{
public:
    ForwardSearch(const QString &text, QString needle) : m_text(text), m_needle(std::move(needle))
    {
    }

    // -1 when there is none.
    int at_or_after(int from)
    {
        if (m_found != NONE_LEFT && m_found < from)
            m_found = m_text.indexOf(m_needle, from);
        if (m_found < 0)
            m_found = NONE_LEFT;
        return m_found == NONE_LEFT ? -1 : m_found;
    }

private:
    static constexpr int NONE_LEFT = -2;

    const QString &m_text;
    const QString m_needle;
    int m_found = -1;
};

bool for_device(const QString &text, int start, int tagEnd, const QString &device)
{
    if (tagEnd < 0)
        return false;
    return start_tag_attributes(text.mid(start, tagEnd + 1 - start))
               .value(QLatin1String("device")) == device;
}

} // namespace

QString find_definition(const QString &text, const QString &property, const QString &device)
{
    ForwardSearch names(text, QStringLiteral("name=\"%1\"").arg(property));
    ForwardSearch tagEnds(text, QStringLiteral(">"));
    for (int start = text.indexOf(OPENING); start >= 0; start = text.indexOf(OPENING, start + 1)) {
        const int attributes = start + OPENING.size();
        const int name = names.at_or_after(attributes);
        if (name < 0)
            return {};
        // The name counts only inside this start tag. The name text holds no
        // ">", so starting before the tag's end means lying wholly inside it.
        const int tagEnd = tagEnds.at_or_after(attributes);
        if (tagEnd >= 0 && tagEnd < name)
            continue;
        if (!device.isEmpty() && !for_device(text, start, tagEnd, device)) {
            // Openings inside this tag are no tags: skipping them keeps the search linear.
            if (tagEnd < 0)
                return {};
            start = tagEnd;
            continue;
        }
        const int closing = text.indexOf(CLOSING, name);
        if (closing < 0)
            return {};
        return text.mid(start, closing + CLOSING.size() - start);
    }
    return {};
}
