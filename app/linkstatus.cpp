#include "app/linkstatus.h"

#include <QLabel>

namespace {

// Named for what they mean: by night none of them is green, red or yellow.
constexpr LabelStyle::Tone WORKING = LabelStyle::Tone::Good;
constexpr LabelStyle::Tone FAILED = LabelStyle::Tone::Alarm;
constexpr LabelStyle::Tone WORTH_A_LOOK = LabelStyle::Tone::Notice;

} // namespace

LinkStatus::LinkStatus(QLabel *label) : m_label(label)
{
    show_unknown();
}

void LinkStatus::show_unknown()
{
    _show(tr("Kapcsolat: —"), LabelStyle::Tone::Quiet);
}

void LinkStatus::show_discovery(const RateDiscovery &discovery, const QString &server,
                                const QString &device)
{
    m_discovery = discovery;
    m_device = device;
    switch (discovery.source) {
    case RateDiscovery::Source::Server:
        return _show(tr("Kapcsolat: OK – Slew Rate-ek a mechanikától"), WORKING);
    case RateDiscovery::Source::Unreachable:
        return _show(
            tr("Szerver nem elérhető (%1): %2 – alap Slew Rate-ek").arg(server, discovery.error),
            FAILED);
    case RateDiscovery::Source::NoAnswer:
        // The server is there but knows no such device: most often a typo in its name.
        return _show(
            tr("Nincs válasz a(z) '%1' eszköztől (elírás?) – alap Slew Rate-ek").arg(device),
            WORTH_A_LOOK);
    case RateDiscovery::Source::DriverOff:
        return _show(tr("A(z) '%1' eszköz meghajtója nincs csatlakoztatva!").arg(device), FAILED);
    }
}

void LinkStatus::show_command(bool ok, const QString &error, const QString &server)
{
    if (!ok)
        return _show(tr("Parancs nem ment el (%1): %2").arg(server, error), FAILED);
    // The start's news holds again, except that the server is reachable now.
    if (m_discovery.source == RateDiscovery::Source::Unreachable)
        return _show(tr("Szerver elérhető (%1) – alap Slew Rate-ek").arg(server), WORTH_A_LOOK);
    show_discovery(m_discovery, server, m_device);
}

void LinkStatus::_show(const QString &text, LabelStyle::Tone tone)
{
    m_label->setText(text);
    m_label->setStyleSheet(LabelStyle::status(tone));
}
