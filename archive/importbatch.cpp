#include "importbatch.h"

#include "dmdata.h"
#include "imagecodec.h"
#include "logging.h"
#include "picturerecords.h"
#include "picturestore.h"
#include "texts.h"
#include "thumbnail.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <deque>
#include <memory>

namespace {

// What the workers hand the writer for one file.
struct Prepared
{
    codec::PictureFile::Problem problem = codec::PictureFile::None;
    QString problemDetail;
    PreparedPicture picture;
};

// Runs on a worker: nothing here touches the database.
Prepared prepare(const QString& path, const std::atomic_bool& stop)
{
    Prepared p;
    if (stop)
        return p;
    codec::PictureFile file = codec::readPictureFile(path);
    p.problem = file.problem;
    p.problemDetail = file.detail;
    if (file.problem != codec::PictureFile::None || stop)
        return p;
    const QString name = QFileInfo(path).fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    p.picture = preparePictureForImport(file.bytes, dot < 0 ? QString() : name.mid(dot));
    return p;
}

// Pictures handed to the store ahead of their results: one written, one waiting, so that the
// writer never idles between two and memory holds no more.
constexpr qsizetype kStoreAhead = 2;

// The batch's writer is its slow side and the batch waits on it: lowered like the capture
// window's, it starves whenever anything else wants the cores (the import benchmark under load
// took several times as long).
constexpr PictureStore::Priority kStorePriority = PictureStore::Priority::Normal;

} // namespace

ImportBatch::ImportBatch(TdmData& data, int patientId, int tooth)
    : m_data(data), m_patientId(patientId), m_tooth(tooth)
{
}

QStringList ImportBatch::collectFiles(const QStringList& paths)
{
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QString& path) {
        const QString canonical = QFileInfo(path).absoluteFilePath();
        if (!seen.contains(canonical)) {
            seen.insert(canonical);
            files << path;
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            add(path); // a missing one is refused with its reason, not dropped silently
            continue;
        }
        QStringList inFolder;
        QDirIterator it(path, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext())
            inFolder << it.next();
        inFolder.sort(Qt::CaseInsensitive);
        for (const QString& f : inFolder)
            add(f);
    }
    return files;
}

void ImportBatch::run(const QStringList& files, const Progress& progress)
{
    m_outcomes.clear();
    m_cancelled = false;
    m_total = int(files.size());
    // Read once: the batch's own pictures are added as they are stored.
    m_known = PictureRecords::storedThumbnails(m_data, m_patientId);
    // The rows are written on the store's thread and connection, in the order handed over;
    // this thread only orchestrates and keeps the window responsive.
    PictureStore store(m_data.location(), m_data.FLanguageIndex, kStorePriority);
    // Handed to the store, result not back yet: the outcome to fill in and the bytes that a
    // later file of the batch is compared with, since this connection cannot see them yet.
    struct Pending
    {
        qsizetype outcome;
        QByteArray bigImage;
        QByteArray smallImage;
    };
    QHash<quint64, Pending> pending;
    QObject receiver;
    QObject::connect(&store, &PictureStore::finished, &receiver,
                     [&](const PictureStoreResult& result) {
                         const Pending p = pending.take(result.ticket);
                         ImportOutcome& outcome = m_outcomes[p.outcome];
                         if (result.ok()) {
                             outcome.key = result.key;
                             m_known.append({result.key, p.smallImage});
                             return;
                         }
                         outcome.kind = ImportOutcome::StoreFailed;
                         outcome.detail = result.error;
                         qCWarning(lcArchive).noquote()
                             << "import not stored:" << QDir::toNativeSeparators(outcome.path)
                             << "-" << outcome.detail;
                     });
    // Runs the event loop (the window's cancel button, the store's results) until done().
    const auto waitUntil = [&](const std::function<bool()>& done) {
        if (done())
            return;
        QEventLoop loop;
        QObject::connect(&store, &PictureStore::finished, &loop, [&] {
            if (done())
                loop.quit();
        });
        loop.exec();
    };
    // Shared with the workers, which may outlive this frame when a write throws.
    const auto stop = std::make_shared<std::atomic_bool>(false);
    // The writer is the slower side (every page of a picture goes to the disk synchronously):
    // it keeps a core of its own, the others prepare. A few files ahead keep them busy and
    // memory bounded.
    QThreadPool preparers;
    preparers.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    const int ahead = QThread::idealThreadCount() + 1;
    std::deque<QFuture<Prepared>> inFlight;
    int started = 0;
    const auto startMore = [&] {
        while (started < m_total && int(inFlight.size()) < ahead) {
            const QString path = files[started++];
            inFlight.push_back(
                QtConcurrent::run(&preparers, [path, stop] { return prepare(path, *stop); }));
        }
    };
    for (int i = 0; i < m_total; ++i) {
        if (progress && !progress(i, m_total)) {
            m_cancelled = true;
            break;
        }
        startMore();
        QFuture<Prepared> next = inFlight.front();
        inFlight.pop_front();
        if (!next.isFinished()) {
            // The window stays responsive (its cancel button) while the worker finishes.
            QFutureWatcher<Prepared> watcher;
            QEventLoop loop;
            QObject::connect(&watcher, &QFutureWatcher<Prepared>::finished, &loop,
                             &QEventLoop::quit);
            watcher.setFuture(next);
            if (!next.isFinished())
                loop.exec();
        }
        const Prepared prepared = next.result();
        startMore();

        ImportOutcome outcome;
        outcome.path = files[i];
        const QString shownPath = QDir::toNativeSeparators(files[i]);
        if (prepared.problem != codec::PictureFile::None) {
            outcome.reason = importRefusalReason(prepared.problem);
            outcome.detail = prepared.problemDetail;
        } else if (!prepared.picture.ok()) {
            outcome.reason = importRefusalReason(prepared.picture.fault);
            outcome.detail = prepared.picture.error;
        } else {
            const PreparedPicture& p = prepared.picture;
            // The same bytes still on their way to the database: their key is needed, and
            // whether they got there at all.
            for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
                if (it->smallImage == p.smallImage && it->bigImage == p.bigImage) {
                    const quint64 ticket = it.key();
                    waitUntil([&] { return !pending.contains(ticket); });
                    break;
                }
            }
            bool toStore = false;
            try {
                if (const int copy =
                        PictureRecords::findStoredCopy(m_data, m_known, p.bigImage, p.smallImage)) {
                    outcome.kind = ImportOutcome::Duplicate;
                    outcome.key = copy;
                } else {
                    toStore = true;
                }
            } catch (const std::exception& e) {
                outcome.kind = ImportOutcome::StoreFailed;
                outcome.detail = QString::fromUtf8(e.what());
            }
            if (toStore) {
                // A few pictures queued at most: memory stays bounded however slow the disk.
                waitUntil([&] { return pending.size() < kStoreAhead; });
                PictureStoreRequest request;
                request.patientId = m_patientId;
                request.bigImage = p.bigImage;
                request.fileExt = p.fileExt;
                request.smallImage = p.smallImage;
                request.tooth = m_tooth;
                outcome.kind = ImportOutcome::Stored; // until the store says otherwise
                pending.insert(store.store(std::move(request)),
                               {m_outcomes.size(), p.bigImage, p.smallImage});
            }
        }
        switch (outcome.kind) {
        case ImportOutcome::Stored:
            break;
        case ImportOutcome::Duplicate:
            qCInfo(lcArchive).noquote()
                << "import skipped:" << shownPath << "- already stored as picture" << outcome.key;
            break;
        case ImportOutcome::Refused:
            qCWarning(lcArchive).noquote()
                << "import refused:" << shownPath << "-" << text(outcome.reason, 2)
                << (outcome.detail.isEmpty() ? QString()
                                             : QStringLiteral("(%1)").arg(outcome.detail));
            break;
        case ImportOutcome::StoreFailed:
            qCWarning(lcArchive).noquote()
                << "import not stored:" << shownPath << "-" << outcome.detail;
            break;
        }
        m_outcomes << outcome;
    }
    // Work still in flight after a cancel is thrown away, but waited for: it reads the files.
    *stop = true;
    // What the store has taken is stored and counted, cancelled or not.
    waitUntil([&] { return pending.isEmpty(); });
    for (QFuture<Prepared>& f : inFlight)
        f.waitForFinished();
    if (progress && !m_cancelled)
        progress(m_total, m_total);
}

int ImportBatch::storedCount() const
{
    int n = 0;
    for (const ImportOutcome& o : m_outcomes)
        n += o.kind == ImportOutcome::Stored ? 1 : 0;
    return n;
}

QString ImportBatch::summary(int lang) const
{
    if (lang != 1 && lang != 2)
        return {};
    const int stored = storedCount();
    if (stored == m_total && !m_cancelled)
        return {};
    QStringList lines;
    lines << text("archive.importbatch.summaryStored", lang).arg(stored).arg(m_total);
    if (m_cancelled)
        lines << text("archive.importbatch.summaryCancelled", lang)
                     .arg(m_total - int(m_outcomes.size()));
    for (const ImportOutcome& o : m_outcomes) {
        QString why;
        switch (o.kind) {
        case ImportOutcome::Stored:
            continue;
        case ImportOutcome::Duplicate:
            why = text("archive.importbatch.reason.duplicate", lang);
            break;
        case ImportOutcome::Refused:
            why = text(o.reason, lang);
            break;
        case ImportOutcome::StoreFailed:
            why = text("archive.importbatch.reason.storeFailed", lang).arg(o.detail);
            break;
        }
        lines << text("archive.importbatch.summaryLine", lang)
                     .arg(QDir::toNativeSeparators(o.path), why);
    }
    return lines.join(QLatin1Char('\n'));
}
