/*
 * Test helpers that drive the repository's bash scripts and Firebird's gfix through QProcess.
 * runScript and PrivateServer find their scripts under the folder named by QB_SOURCE_DIR.
 * freshDatabase runs the creation script once per process into a template and copies that template
 * for each call. AnsweringPresenter installs itself as the message presenter for its lifetime,
 * records each request and replays queued answers. CounterHold takes a row lock on a thread of its
 * own, and two semaphores tie the constructor to the moment the lock is taken and release() to its
 * end.
 */
#include "testutils.h"

#include "databasesettings.h"
#include "dmdata.h"
#include "firebirdenv.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QThread>

namespace {

QString sourceDir()
{
    // Every script path is built from this folder, so a missing variable stops the whole test
    // process through qFatal rather than failing later with unclear errors.
    const QString dir = qEnvironmentVariable("QB_SOURCE_DIR");
    if (dir.isEmpty())
        qFatal("QB_SOURCE_DIR is not set (run the tests through ctest)");
    return dir;
}

} // namespace

int runScript(const QString& script, const QStringList& args, QString* output)
{
    QProcess p;
    // Merged channels put stderr into the same stream, so the returned output shows a script's
    // error messages in the order they were written.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            QStringList{sourceDir() + QStringLiteral("/scripts/") + script} + args);
    // The wait is 300000 ms, five minutes. On timeout the function returns -1 without filling
    // output.
    if (!p.waitForFinished(300000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // A crash also gives -1, so callers treat a timeout and a crash alike, and both differ from
    // any real exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString freshDatabase(const QTemporaryDir& dir, const QString& name)
{
    // These statics live until the process ends, so the template database and its folder are made
    // once. templatePath stays empty until the script succeeds, and a failure is fatal, so the
    // script never runs twice.
    static QTemporaryDir templateDir;
    static QString templatePath;
    if (templatePath.isEmpty()) {
        const QString path = templateDir.filePath(QStringLiteral("template.fdb"));
        QString out;
        if (runScript(QStringLiteral("create-database"), {path}, &out) != 0)
            qFatal("create-database failed: %s", qPrintable(out));
        templatePath = path;
    }
    const QString target = dir.filePath(name);
    // QFile::copy refuses to overwrite an existing file, so a leftover copy under the same name is
    // removed first.
    QFile::remove(target);
    if (!QFile::copy(templatePath, target))
        qFatal("cannot copy the template database to %s", qPrintable(target));
    // The copy's permissions are set to owner read and write, whatever mode the template file had.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// The presenter that was current is remembered before this one takes its place, so the destructor
// can put it back. Nested presenters must therefore be destroyed in reverse order of creation.
AnsweringPresenter::AnsweringPresenter() : m_previous(messagePresenter())
{
    setMessagePresenter(this);
}

AnsweringPresenter::~AnsweringPresenter()
{
    setMessagePresenter(m_previous);
}

QMessageBox::StandardButton AnsweringPresenter::present(const MessageRequest& request)
{
    shown.append(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With the queue empty, a request offering No gets No and every other request gets Ok. For
    // example, Yes|No gives No, and Ok|Cancel gives Ok.
    return (request.buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
}

QStringList AnsweringPresenter::texts() const
{
    QStringList t;
    for (const MessageRequest& r : shown)
        t << r.text;
    return t;
}

QString validateDatabase(const QString& path, const QString& engineLockFolder)
{
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD points gfix at the program's engine configuration, and FIREBIRD_LOCK at the lock
    // folder the caller names, so gfix runs with the same engine settings.
    env.insert(QStringLiteral("FIREBIRD"), firebirdConfigFolder());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), engineLockFolder);
    gfix.setProcessEnvironment(env);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    if (!gfix.waitForFinished(120000))
        return QStringLiteral("gfix did not end");
    const QString out = QString::fromUtf8(gfix.readAll()).trimmed();
    // On a nonzero exit, the code and the output are combined, so the result is never empty when
    // gfix fails, even if it printed nothing.
    return gfix.exitCode() == 0 ? out
                                : QStringLiteral("gfix exit %1: %2").arg(gfix.exitCode()).arg(out);
}

PrivateServer::PrivateServer()
{
    // A port nobody listens on now; the server takes it a moment later.
    {
        // Listening on port 0 makes the system pick a free port. The probe is closed when the
        // block ends, freeing the port for the script. If listen fails, m_port stays 0.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            m_port = probe.serverPort();
    }
    // A failed start only warns, so tests must check location() or log() themselves.
    if (!start())
        qWarning("the private server did not start: %s", qPrintable(m_log));
}

PrivateServer::~PrivateServer()
{
    stop();
}

bool PrivateServer::start()
{
    QProcess p;
    // The channels are kept apart because stdout alone is parsed for the server settings. m_log
    // then holds stdout followed by stderr.
    p.start(QStringLiteral("bash"),
            {sourceDir() + QStringLiteral("/scripts/practice-server"), QStringLiteral("--private"),
             m_dir.path(), QStringLiteral("--port"), QString::number(m_port)});
    const bool finished = p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    m_log = out + QString::fromUtf8(p.readAllStandardError());
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    m_location = serverFromSettingsLines(out);
    // A clean exit is not enough: the printed settings must also describe a server.
    return m_location.isServer();
}

void PrivateServer::stop()
{
    QProcess p;
    p.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/practice-server"),
                                     QStringLiteral("--stop"), m_dir.path()});
    // The script gets up to 60 s to stop the server, and its result is ignored.
    p.waitForFinished(60000);
}

QString PrivateServer::validate() const
{
    // The server folder holds the SYSDBA password file, so validation can only run once the script
    // has made it.
    QFile passwordFile(m_dir.filePath(QStringLiteral("sysdba.password")));
    if (!passwordFile.open(QIODevice::ReadOnly))
        return QStringLiteral("no SYSDBA password in %1").arg(m_dir.path());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gfix"),
            {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
             QStringLiteral("SYSDBA"), QStringLiteral("-password"),
             QString::fromUtf8(passwordFile.readAll()).trimmed(),
             QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(m_location.database)});
    if (!p.waitForFinished(300000))
        return QStringLiteral("gfix did not finish");
    const QString report = QString::fromUtf8(p.readAll()).trimmed();
    // A nonzero exit that printed a report returns the report alone. Any non-empty result
    // therefore signals a problem.
    if (p.exitCode() != 0 && report.isEmpty())
        return QStringLiteral("gfix failed with exit code %1").arg(p.exitCode());
    return report;
}

CounterHold::CounterHold(const DatabaseLocation& where, int releaseAfterMs)
{
    // The lambda captures this, so the thread must end before the members go. The destructor
    // ensures that by calling release(), which waits for the thread.
    m_thread.reset(QThread::create([this, where, releaseAfterMs] {
        try {
            TdmData data(where, TdmData::WorkerConnection{});
            data.TransactionBegin();
            // This update changes nothing, but it write-locks the row until the rollback, so other
            // transactions updating the same counter wait.
            data.ExcSQL_NoInternalTrans(
                QStringLiteral("update t_MaxID set FMaxID=FMaxID where FKey='ToothID'"));
            m_held = true;
            // m_taken is released on both the success path and the failure path, so the
            // constructor's acquire never blocks forever. held() tells which path was taken.
            m_taken.release();
            // The thread waits here for release() or for the timeout. A negative timeout makes
            // tryAcquire wait without bound.
            m_release.tryAcquire(1, releaseAfterMs);
            data.TransactionRollBack();
            m_held = false;
        } catch (const std::exception& e) {
            qWarning() << "counter not held:" << e.what();
            m_taken.release();
        }
    }));
    m_thread->start();
    // The constructor returns only once the row is held or the attempt has failed.
    m_taken.acquire();
}

CounterHold::~CounterHold()
{
    release();
}

void CounterHold::release()
{
    m_release.release();
    // A second call is harmless: the extra semaphore count is never used, and waiting on a
    // finished thread returns at once.
    m_thread->wait();
}
