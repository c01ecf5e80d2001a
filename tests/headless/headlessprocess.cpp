/*
 * Runs the program as a child process and turns its raw pipe bytes into a list of whole output
 * lines for tests to search. The text queries go through _read(), which also pumps the event loop,
 * so they work while the test itself blocks. Lines are only ever appended, so an index returned by
 * one wait stays valid and can be the starting point of the next search.
 */
#include "headlessprocess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>

HeadlessProcess::HeadlessProcess(QString locale) : m_locale(std::move(locale)) {}

HeadlessProcess::~HeadlessProcess()
{
    // QtTest cuts long failure messages: what the program said, whole, where a test failed.
    if (QTest::currentTestFailed())
        std::fprintf(stderr, "--- mirvalo-headless said:\n%s\n---\n", qPrintable(transcript()));
    if (m_process.state() != QProcess::NotRunning)
        m_process.stop_group();
}

bool HeadlessProcess::start(const QStringList &arguments, const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE can outrank LC_ALL when a program picks its messages, so an inherited value could
    // defeat m_locale.
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), m_locale);
    environment.insert(QStringLiteral("LC_ALL"), m_locale);
    m_process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        m_process.setWorkingDirectory(folder);
    m_process.start(QStringLiteral(MIRVALO_HEADLESS), arguments);
    return m_process.waitForStarted(10000);
}

void HeadlessProcess::_read()
{
    // QProcess takes in what its pipes hold only from the event loop.
    QCoreApplication::processEvents();
    m_partial += m_process.readAllStandardOutput();
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    int end = 0;
    // "ab\ncd" yields the line "ab" and leaves "cd" in m_partial until its newline comes. Decoding
    // whole lines also keeps a UTF-8 character split between two reads intact.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

QStringList HeadlessProcess::lines()
{
    _read();
    return m_lines;
}

bool HeadlessProcess::said(const QString &text, int from)
{
    _read();
    for (int i = qMax(0, from); i < m_lines.size(); ++i)
        if (m_lines[i].contains(text))
            return true;
    return false;
}

int HeadlessProcess::wait_for_line(const QString &text, int timeout_ms, int from)
{
    QElapsedTimer elapsed;
    elapsed.start();
    int index = qMax(0, from);
    while (true) {
        _read();
        // index survives the rounds, so each line is examined once. The scan precedes the exit
        // check, so what an ended program left behind is still searched.
        for (; index < m_lines.size(); ++index)
            if (m_lines[index].contains(text))
                return index;
        if (elapsed.elapsed() > timeout_ms || m_process.state() == QProcess::NotRunning)
            return -1;
        m_process.waitForReadyRead(100);
        QCoreApplication::processEvents();
    }
}

bool HeadlessProcess::signal(int signal_number) const
{
    // The pid is 0 when nothing runs, and kill(0, ...) would signal the test's own process group.
    const qint64 pid = m_process.processId();
    return pid > 0 && ::kill(pid_t(pid), signal_number) == 0;
}

bool HeadlessProcess::wait_for_end(int timeout_ms)
{
    const bool ended =
        m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeout_ms);
    _read();
    return ended;
}

int HeadlessProcess::killed_by() const
{
    // QProcess tells a crash, not which signal; the exit code then holds the signal number.
    return m_process.exitStatus() == QProcess::CrashExit ? m_process.exitCode() : 0;
}

QString HeadlessProcess::error_output()
{
    _read();
    return m_errors;
}

QString HeadlessProcess::transcript()
{
    _read();
    return m_lines.join(QLatin1Char('\n')) + QStringLiteral("\n[stderr]\n") + m_errors;
}
