#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT, SIGHUP and SIGQUIT (logout, Ctrl+C, a closed terminal) ask the program to end.
// Instead of dying on the spot with the mount perhaps still moving, the program takes the same
// way out as closing the window: the handler only writes to a pipe, and the event loop hears it.
// A second such signal while the first is handled ends the process at once, after a last-resort
// stop. A program with no terminal may take SIGHUP instead as the usual daemon's "read your
// settings again" (Hangup::Reloads), which never ends it.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    enum class Hangup { Ends, Reloads };

    explicit TerminationSignals(QObject *parent = nullptr, Hangup hangup = Hangup::Ends);
    ~TerminationSignals() override;

    // The signal that asked the program to end, or 0.
    int received() const { return m_received; }
    // Ends the process by the received signal's own default action, so the parent sees the usual
    // status; returns at once when no signal came.
    void reraise() const;

signals:
    void termination_requested(int signal_number);
    // SIGHUP came, with Hangup::Reloads.
    void reload_requested();

private:
    void _read_pipe();

    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};
