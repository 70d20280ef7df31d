#include "picturestore.h"

#include "dmdata.h"
#include "errorpath.h"
#include "imagecodec.h"
#include "logging.h"
#include "picturerecords.h"
#include "thumbnail.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The store gives way to the live video and the interface: with a picture every 100 ms on two
// cores it would otherwise take the camera's frames. Pictures wait in the queue meanwhile.
constexpr int kStoreNiceness = 10;

void giveWay()
{
    if (::setpriority(PRIO_PROCESS, ::gettid(), kStoreNiceness) != 0)
        qCDebug(lcArchive) << "picture store keeps its priority";
}

} // namespace

// What lives on the store's thread: the connection and the dataset the rows go through.
struct PictureStore::Worker
{
    DatabaseLocation location;
    int languageIndex = 0;
    std::unique_ptr<TdmData> data;
    std::unique_ptr<PictureDataSet> pictures;

    void open()
    {
        if (data)
            return;
        data = std::make_unique<TdmData>(location, TdmData::WorkerConnection{});
        data->FLanguageIndex = languageIndex;
        pictures = std::make_unique<PictureDataSet>(*data);
        if (!data->isConnected())
            qCWarning(lcArchive).noquote()
                << "picture store not connected yet:" << data->openFailure();
    }
};

PictureStore::PictureStore(const DatabaseLocation& location, int languageIndex, Priority priority,
                           QObject* parent)
    : QObject(parent), m_worker(std::make_unique<Worker>())
{
    m_worker->location = location;
    m_worker->languageIndex = languageIndex;
    m_thread.setObjectName(QStringLiteral("PictureStore"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Connected before the first picture arrives, so that it does not wait for that.
    QMetaObject::invokeMethod(
        m_context,
        [this, priority] {
            if (priority == Priority::GiveWay)
                giveWay();
            m_worker->open();
        },
        Qt::QueuedConnection);
}

PictureStore::~PictureStore()
{
    // Behind every request taken: the connection closes on its own thread, then the thread ends.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_worker.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
    delete m_context;
    for (const PictureStoreResult& r : std::as_const(m_results)) {
        if (r.ok())
            qCWarning(lcArchive) << "picture" << r.key << "stored after its window went away";
        else
            qCWarning(lcArchive).noquote()
                << "picture not stored after its window went away:" << r.error;
    }
}

quint64 PictureStore::store(PictureStoreRequest request)
{
    const quint64 ticket = ++m_nextTicket;
    {
        const QMutexLocker lock(&m_mutex);
        ++m_taken;
    }
    ++m_outstanding;
    QMetaObject::invokeMethod(
        m_context,
        [this, ticket, request = std::move(request)]() mutable {
            carryOut(ticket, std::move(request));
        },
        Qt::QueuedConnection);
    return ticket;
}

void PictureStore::carryOut(quint64 ticket, PictureStoreRequest request)
{
    PictureStoreResult result;
    result.ticket = ticket;
    if (request.frame) {
        const QImage bitmap = request.frame();
        request.frame = {}; // lets go of the camera's buffer
        if (!bitmap.isNull()) {
            request.bigImage = codec::encodeBmp(bitmap);
            request.fileExt = QStringLiteral(".bmp");
            request.smallImage = MakeThumbnail(bitmap);
        }
        if (request.bigImage.isEmpty() || request.smallImage.isEmpty()) {
            result.notEncoded = true;
            result.error = QStringLiteral("the frame gave no picture");
        }
    }
    if (!result.notEncoded) {
        try {
            m_worker->open();
            result.key = PictureRecords::storeNewPicture(
                *m_worker->data, m_worker->pictures->images, request.patientId, request.bigImage,
                request.fileExt, request.smallImage, request.tooth);
        } catch (...) {
            result.error = exceptionText(std::current_exception());
        }
        // The stored rows need not stay in memory, whatever became of them.
        if (m_worker->pictures)
            m_worker->pictures->images.close();
    }
    result.request = std::move(request);
    {
        const QMutexLocker lock(&m_mutex);
        m_results.append(std::move(result));
        ++m_done;
    }
    m_carriedOut.wakeAll();
    QMetaObject::invokeMethod(this, &PictureStore::deliver, Qt::QueuedConnection);
}

void PictureStore::deliver()
{
    // One at a time: a receiver that waits again in its slot must not overtake older results.
    for (;;) {
        PictureStoreResult result;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_results.isEmpty())
                return;
            result = m_results.takeFirst();
        }
        --m_outstanding;
        emit finished(result);
    }
}

bool PictureStore::waitForAll(int ms)
{
    const QDeadlineTimer deadline =
        ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    bool all = false;
    {
        const QMutexLocker lock(&m_mutex);
        while (m_done < m_taken && m_carriedOut.wait(&m_mutex, deadline)) {
        }
        all = m_done == m_taken;
    }
    deliver();
    return all;
}
