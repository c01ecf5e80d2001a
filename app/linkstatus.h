#pragma once

#include "app/look/labelstyle.h"
#include "mount/discovery/ratediscovery.h"

#include <QCoreApplication>
#include <QString>

class QLabel;

// The status line for the mount link: where the start of control got its slew rates, and
// whether the commands since then reach the server.
class LinkStatus final
{
    Q_DECLARE_TR_FUNCTIONS(LinkStatus)

public:
    explicit LinkStatus(QLabel *label);

    // Before the first start of control.
    void show_unknown();
    // server is "host:port".
    void show_discovery(const RateDiscovery &discovery, const QString &server,
                        const QString &device);
    // After a command failed (ok false) or, after a failure, went through again.
    void show_command(bool ok, const QString &error, const QString &server);

private:
    void _show(const QString &text, LabelStyle::Tone tone);

    QLabel *m_label;
    RateDiscovery m_discovery;
    QString m_device;
};
