#pragma once

#include "mountreport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class MountWatch;
class QLabel;

// What the window shows from the mount's own reports, on one line: the mount's state, or, when
// there is one, a trouble with the watch's link, a refusal of our command or a stop the mount
// did not follow (red). Passes on the tracking and slew rate as the mount has them. Owns the
// watch and renews it whenever the target changes.
class MountView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MountView)

public:
    // A warning this long after our command counts as its answer.
    static constexpr int ANSWER_MS = 3000;
    static constexpr int REFUSAL_SHOWN_MS = 10000;
    // Still moving this long after our stop went through: the mount did not stop.
    static constexpr int STOP_CHECK_MS = 3000;
    // The note of our command comes from the capture worker, the refusal from the watch: a
    // refusal this long before the note may still be its answer.
    static constexpr int EARLY_ANSWER_MS = 1000;

    explicit MountView(QLabel *label, QObject *parent = nullptr);
    ~MountView() override;

    // Watches this target from now on; nothing changes when it is the one watched.
    void watch(const QString &host, qint64 port, const QString &device);
    void stop_watching();
    bool watches(const QString &host, qint64 port, const QString &device) const;
    const MountReport &report() const { return m_report; }
    // The mount answered with its definitions and has no tracking property.
    bool tracking_missing() const;
    // Each command of ours; stop_delivered: it was a stop that reached the server.
    void note_command(bool stop_delivered);
    // Each report of the watch.
    void take_report(const MountReport &report);

signals:
    void tracking_reported(bool on);
    void slew_rate_reported(int index, const QString &label);

private:
    void _check_stop();
    void _show();
    void _show_alarm(const QString &text);

    QLabel *m_label;
    // A child: a replaced watch ends on its own thread and deletes itself; any still running
    // when the view goes are waited for then.
    MountWatch *m_watch = nullptr;
    quint64 m_generation = 0; // of the watch whose reports count
    QString m_host;
    qint64 m_port = -1;
    QString m_device;
    MountReport m_report;
    QElapsedTimer m_since_command;
    QString m_early_refusal; // a refusal that came while no command of ours was in view
    QElapsedTimer m_since_early_refusal;
    QString m_alarm; // a refusal or a stop not followed, shown red for a while
    QTimer m_alarm_timer;
    QTimer m_stop_timer;
};
