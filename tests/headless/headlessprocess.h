#pragma once

#include "tiedprocess.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The real mirvalo-headless as a child: no display of any kind in its environment, the language
// chosen, each console line kept. Dies with the test.
class HeadlessProcess final
{
public:
    // locale: LANG and LC_ALL of the child ("C" speaks Hungarian).
    explicit HeadlessProcess(QString locale = QStringLiteral("C"));
    ~HeadlessProcess();

    bool start(const QStringList &arguments, const QString &folder = QString());
    // The index of the first console line from `from` on that holds text, waiting for it
    // (bounded); -1 when none came in time.
    int wait_for_line(const QString &text, int timeout_ms = 30000, int from = 0);
    // Whether a line holding text came (without waiting).
    bool said(const QString &text, int from = 0);
    QStringList lines();
    bool signal(int signal_number) const;
    // Waits (bounded) for the end; false when it did not end in time.
    bool wait_for_end(int timeout_ms = 20000);
    // After the end: killed by which signal, or 0 for a normal exit.
    int killed_by() const;
    int exit_code() const { return m_process.exitCode(); }
    QString error_output();
    // Everything it said so far, for a failure message.
    QString transcript();

private:
    void _read();

    QString m_locale;
    TiedProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    QString m_errors;
};
