/*
 * Keeps one label in step with the mount's reports, which come from a MountWatch thread through
 * take_report(). Commands come in through note_command(), and the two are matched by time, as a
 * refusal may arrive before or after the note of its command. Alarms and the check after a stop
 * run on single-shot timers, and each change ends in _show(), which redraws the label from the
 * stored state.
 */
#include "mountview.h"

#include "mountstatustext.h"
#include "mountwatch.h"

#include <QLabel>

namespace {

const QString STATE_STYLE = QStringLiteral("color: #89b4fa; font-size: 11px;");
const QString ALARM_STYLE = QStringLiteral("color: #f38ba8; font-size: 11px; font-weight: bold;");

} // namespace

MountView::MountView(QLabel *label, QObject *parent) : QObject(parent), m_label(label)
{
    m_alarm_timer.setSingleShot(true);
    m_alarm_timer.setInterval(REFUSAL_SHOWN_MS);
    connect(&m_alarm_timer, &QTimer::timeout, this, [this] {
        m_alarm.clear();
        _show();
    });
    m_stop_timer.setSingleShot(true);
    m_stop_timer.setInterval(STOP_CHECK_MS);
    connect(&m_stop_timer, &QTimer::timeout, this, &MountView::_check_stop);
    _show();
}

MountView::~MountView()
{
    stop_watching();
}

void MountView::watch(const QString &host, qint64 port, const QString &device)
{
    if (watches(host, port, device))
        return;
    stop_watching();
    m_host = host;
    m_port = port;
    m_device = device;
    m_report = MountReport{};
    m_watch = new MountWatch(host, port, device, this);
    // A report of a watch already replaced may still wait in the queue; only this one counts.
    const quint64 generation = ++m_generation;
    // Connected before start(), so that the first report is not missed. The lambda holds its own
    // copy of the generation, which stop_watching() outdates by counting on.
    connect(m_watch, &MountWatch::report_changed, this,
            [this, generation](const MountReport &report) {
                if (generation == m_generation)
                    take_report(report);
            });
    m_watch->start();
    _show();
}

// Waiting here for a watch in its connect or name lookup would hold the window.
void MountView::stop_watching()
{
    ++m_generation;
    if (!m_watch)
        return;
    // Cuts only the connections to this view. The deleteLater connection is made before stop(), so
    // the thread cannot finish in between without being deleted.
    disconnect(m_watch, nullptr, this, nullptr);
    connect(m_watch, &QThread::finished, m_watch, &QObject::deleteLater);
    m_watch->stop();
    m_watch = nullptr;
}

bool MountView::watches(const QString &host, qint64 port, const QString &device) const
{
    return m_watch && host == m_host && port == m_port && device == m_device;
}

bool MountView::tracking_missing() const
{
    // Tests whether a tracking value is present, not what it is: a mount that reports tracking off
    // is not missing it.
    return m_report.link == MountReport::Link::Connected && m_report.settled &&
           m_report.driver_connected == true && !m_report.tracking;
}

void MountView::note_command(bool stop_delivered)
{
    m_since_command.start();
    m_alarm.clear();
    m_alarm_timer.stop();
    // A refusal that came 400 ms before this note is shown now; one from 1500 ms before is
    // dropped. The old alarm is cleared first, or it would wipe this one, and the invalidation
    // below keeps a refusal from answering two commands.
    if (m_since_early_refusal.isValid() && m_since_early_refusal.elapsed() <= EARLY_ANSWER_MS)
        _show_alarm(m_early_refusal);
    m_since_early_refusal.invalidate();
    // Any other command cancels a pending stop check, since movement after it is no sign of a stop
    // ignored.
    if (stop_delivered)
        m_stop_timer.start();
    else
        m_stop_timer.stop();
    _show();
}

void MountView::take_report(const MountReport &report)
{
    const MountReport before = m_report;
    // Stored before the signals go out, so that a slot calling report() sees the new one, while
    // the comparisons below use the copy.
    m_report = report;
    const bool answer = m_since_command.isValid() && m_since_command.elapsed() <= ANSWER_MS;
    // The count, not the text, tells a new refusal, so the same refusal given twice is noticed
    // twice.
    if (report.refusal_count != before.refusal_count) {
        if (answer) {
            _show_alarm(report.refusal);
        } else {
            m_early_refusal = report.refusal;
            m_since_early_refusal.start();
        }
    }
    if (report.tracking && report.tracking != before.tracking)
        emit tracking_reported(*report.tracking);
    // New labels alone are passed on too, as the same index may then have another name.
    if (report.rate_index >= 0 &&
        (report.rate_index != before.rate_index || report.rate_labels != before.rate_labels))
        emit slew_rate_reported(report.rate_index, report.rate_labels.value(report.rate_index));
    _show();
}

void MountView::_check_stop()
{
    if (m_report.moving())
        _show_alarm(tr("A mechanika a STOP után is mozog!"));
}

void MountView::_show_alarm(const QString &text)
{
    m_alarm = text;
    // Starting a running timer begins it anew, so each alarm gets its full 10 seconds.
    m_alarm_timer.start();
    _show();
}

void MountView::_show()
{
    const bool alarm = !m_alarm.isEmpty();
    const bool trouble = MountStatusText::link_trouble(m_report);
    if (alarm)
        m_label->setText(m_alarm);
    else if (trouble || m_report.link != MountReport::Link::Connected)
        m_label->setText(MountStatusText::link_line(m_report, m_device));
    else
        m_label->setText(MountStatusText::state_line(m_report));
    m_label->setStyleSheet(alarm || trouble ? ALARM_STYLE : STATE_STYLE);
}
