#pragma once

#include "databaselocation.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <memory>

// One new picture for t_tooth.
struct PictureStoreRequest
{
    int patientId = 0;
    // The bytes to store, their extension and thumbnail ...
    QByteArray bigImage;
    QString fileExt;
    QByteArray smallImage;
    // ... or, when set, the frame that becomes a BMP file and its thumbnail on the worker.
    std::function<QImage()> frame;
    int tooth = 0; // FDI number to file the picture under; 0 for none
};

struct PictureStoreResult
{
    quint64 ticket = 0;
    int key = 0; // the new picture's key, when stored
    // Why it was not stored: the engine's text, or that the frame gave no picture.
    QString error;
    bool notEncoded = false; // the frame gave nothing to keep
    // What was asked, with the frame's bytes once made: what a later try stores.
    PictureStoreRequest request;
    bool ok() const { return error.isEmpty(); }
};

// Stores new pictures on a thread of its own, over a connection of its own to the program's
// database, so that encoding and the write (the ToothID counter, retried on conflicts, whole or
// nothing) never hold up the interface. Requests are carried out one after another in the order
// taken; each result comes back by finished() on the thread that owns the store.
class PictureStore : public QObject
{
    Q_OBJECT
public:
    enum class Priority
    {
        GiveWay, // below the interface and the live video: the capture window's
        Normal   // the writer is the slow side of a batch: it keeps its share
    };
    // languageIndex: the language of the connection's own messages.
    PictureStore(const DatabaseLocation& location, int languageIndex,
                 Priority priority = Priority::GiveWay, QObject* parent = nullptr);
    // Waits for the requests already taken; results not delivered by then are logged.
    ~PictureStore() override;

    // Queues request behind those taken before; returns its ticket.
    quint64 store(PictureStoreRequest request);
    // Requests taken whose result has not been delivered yet.
    int outstanding() const { return m_outstanding; }
    // Waits at most ms (negative: without bound) until every request taken has been carried
    // out, and delivers the results at once; false when the time ran out first (the results
    // then come by signal as usual).
    bool waitForAll(int ms);

Q_SIGNALS:
    void finished(const PictureStoreResult& result);

private:
    struct Worker;
    void deliver();
    void carryOut(quint64 ticket, PictureStoreRequest request);

    QThread m_thread;
    QObject* m_context = nullptr;     // lives on m_thread
    std::unique_ptr<Worker> m_worker; // used on m_thread only
    quint64 m_nextTicket = 0;
    int m_outstanding = 0;

    QMutex m_mutex;
    QWaitCondition m_carriedOut;
    QList<PictureStoreResult> m_results; // carried out, not delivered yet
    quint64 m_taken = 0;                 // guarded by m_mutex, as is m_done
    quint64 m_done = 0;
};
