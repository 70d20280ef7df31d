#pragma once

// The line protocol between a test and a probe process it starts: the probe prints one line per
// event and reads commands from its standard input; the test reads the probe's lines.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>

#include <cstdio>
#include <functional>
#include <unistd.h>

// In the probe: one line to the test, at once.
inline void probeSay(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// In the probe: calls onLine for each line of standard input; "quit" or the end of the input
// (an orphaned probe must not outlive its test) ends the application's loop.
class ProbeInput
{
public:
    explicit ProbeInput(std::function<void(const QByteArray&)> onLine = {})
        : m_onLine(std::move(onLine)), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { read(); });
    }

private:
    void read()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        m_input.append(buffer, n);
        while (m_input.contains('\n')) {
            const QByteArray line = m_input.left(m_input.indexOf('\n'));
            m_input.remove(0, line.size() + 1);
            if (line == "quit")
                QCoreApplication::quit();
            else if (m_onLine)
                m_onLine(line);
        }
    }

    std::function<void(const QByteArray&)> m_onLine;
    QSocketNotifier m_notifier;
    QByteArray m_input;
};

// In the test: the probe's next line; what is there (or nothing) when none comes in time.
inline QString nextProbeLine(QProcess& probe, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!probe.canReadLine() &&
           probe.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 0)))) {
    }
    if (!probe.canReadLine())
        return QString::fromUtf8(probe.readAll());
    return QString::fromUtf8(probe.readLine()).chopped(1);
}
