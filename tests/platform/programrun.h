#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The program (its test driver, see programdriver.cpp), started on the offscreen platform with a
// fresh environment on top of ours; its log (standard error) read as it comes.
class ProgramRun
{
public:
    explicit ProgramRun(const QProcessEnvironment& extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillbrook.*=true"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(extra);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(QUILLBROOK));
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.start();
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Whether the log shows text before the time runs out (or the program ends).
    bool waitForLog(const QString& text, int timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            if (m_log.contains(text))
                return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(
                int(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
        }
    }
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_log;
};
