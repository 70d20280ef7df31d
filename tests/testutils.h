#pragma once

#include "databaselocation.h"
#include "messagebox.h"

#include <QApplication>
#include <QList>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <memory>

class QThread;

// A fresh database file made by scripts/create-database: the script runs once per test
// process into a template, and each call copies it into dir.
QString freshDatabase(const QTemporaryDir& dir, const QString& name = QStringLiteral("test.fdb"));

// Runs a command of the repository's scripts/ folder; returns its exit code.
int runScript(const QString& script, const QStringList& args, QString* output = nullptr);

// Stands in for the message boxes: keeps every request and answers from a queue (No, or OK,
// when the queue is empty). Installed for its lifetime.
class AnsweringPresenter : public MessagePresenter
{
public:
    AnsweringPresenter();
    ~AnsweringPresenter() override;
    QMessageBox::StandardButton present(const MessageRequest& request) override;
    // The texts shown, in order.
    QStringList texts() const;

    QList<MessageRequest> shown;
    QList<QMessageBox::StandardButton> answers;

private:
    MessagePresenter* m_previous;
};

// gfix's full validation of a database file, run with the program's engine settings and the
// given engine lock folder; its report, empty when the file is clean.
QString validateDatabase(const QString& path, const QString& engineLockFolder);

// A throw-away Firebird server on 127.0.0.1, started by scripts/practice-server --private in a
// folder of its own on a free port, with the practice database made by the creation script.
// Stopped when it goes.
class PrivateServer
{
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts the server (again, after stop(), with the same files and port); false on failure,
    // with the script's output in log().
    bool start();
    void stop();
    // The settings a workstation uses, as the script printed them.
    DatabaseLocation location() const { return m_location; }
    QString folder() const { return m_dir.path(); }
    QString log() const { return m_log; }
    // gfix's full validation through the server (no other connection may be open); its report,
    // empty when the database is clean.
    QString validate() const;

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    DatabaseLocation m_location;
    QString m_log;
};

// Runs check on the modal window once it is shown.
template <class F> void whenModal(F check)
{
    QTimer::singleShot(0, [check] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            QTimer::singleShot(10, [check] { whenModal(check); });
            return;
        }
        // A failed check must not leave the test waiting for ever.
        QTimer::singleShot(15000, w, [w] {
            qWarning("closing a modal window that the test left open");
            w->close();
        });
        check(w);
    });
}

// Holds the picture counter's row from a connection and thread of its own, as another
// workstation storing a picture would: every store waits on it until release(), or until
// releaseAfterMs (negative: no bound).
class CounterHold
{
public:
    explicit CounterHold(const DatabaseLocation& where, int releaseAfterMs = 10000);
    ~CounterHold();
    // Whether the row was taken and is held still.
    bool held() const { return m_held; }
    // Lets the row go; returns once it is free.
    void release();

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_held = false;
    QSemaphore m_taken;
    QSemaphore m_release;
};
