/*
 * Runs BackgroundListing's listings on one reader thread with a connection of its own and hands
 * rows back to the object's thread in pages. list() and fetchMore() put a Job into the single
 * pending slot of Shared under its mutex and wake the thread. Shared::run takes the job, drops it
 * when its id is no longer latest, and drives a Reader that keeps one transaction and query open
 * between pages. Each reply is queued as an Answer and deliver() is posted to the object's thread,
 * where it drains the queue, drops answers of replaced listings and emits rowsArrived or failed.
 * waitUntilSettled waits on the answered condition rather than on the posted call.
 */
#include "backgroundlisting.h"

#include "dberror.h"
#include "dmdata.h"
#include "logging.h"
#include "sqlstatement.h"
#include "texts.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What went wrong for an answer; deliver() chooses the message and its wording from it.
enum class Failure
{
    None,
    Refused,     // the engine refused the statement
    Lost,        // the connection went away while reading
    Unreachable, // a new connection could not be made
};

// One request: a new listing (more false, with its statements) or the next page of listing id
// (more true, no statements).
struct Job
{
    int id = 0;
    bool more = false;
    QVector<BackgroundListing::Statement> statements;
};

// One reply to the window; a page split at the end of a statement yields several answers, of which
// only the last is final and clears busy.
struct Answer
{
    int id = 0;
    ResultTable rows;
    bool first = false;
    bool atEnd = false;
    bool final = false; // the last answer to what was asked
    Failure failure = Failure::None;
    QString message;
    int sqlCode = 0;
};

} // namespace

// State shared by the object and its reader thread: pending, answers and stop are guarded by
// mutex, while latest is atomic so the reader can test it between rows without the lock.
struct BackgroundListing::Shared
{
    DatabaseLocation location;
    // At least 1; the constructor raises anything lower.
    int pageRows = 100;
    std::mutex mutex;
    std::condition_variable wake;     // a job or the end for the reader
    std::condition_variable answered; // an answer for the window
    // Only one job waits at a time: a later list() or fetchMore() overwrites one the reader has
    // not taken yet.
    std::optional<Job> pending;
    // Filled by the reader thread, emptied by deliver() in one swap.
    std::deque<Answer> answers;
    bool stop = false;
    std::atomic<int> latest{0}; // the listing that counts
    std::thread reader;

    void run();
    void answer(BackgroundListing* owner, Answer a);
    // Set before the thread starts, so run() never sees it null.
    BackgroundListing* owner = nullptr;
};

namespace {

// Reads one listing's statements in turn; lives on the reader thread only.
class Reader
{
public:
    // The connection is named after this object's address, so each Reader has a QSqlDatabase of
    // its own; it is opened only by connect().
    explicit Reader(const DatabaseLocation& location)
        : m_location(location),
          m_connection(QStringLiteral("listing-%1").arg(quintptr(this), 0, 16))
    {
        QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
    }
    // The query goes first, and the QSqlDatabase handle in the inner block is gone before
    // removeDatabase, which Qt wants no handle left for.
    ~Reader()
    {
        m_query.reset();
        {
            QSqlDatabase db = database();
            if (db.isOpen()) {
                if (m_inTransaction)
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    // false fetches the handle without opening it.
    QSqlDatabase database() const { return QSqlDatabase::database(m_connection, false); }

    // Reopens only a closed connection, so after lose() the next job connects again. A failure
    // throws DbError with sqlCode -902 and the text from the second line of openDatabase's message
    // on, or the whole text when that part is empty.
    void connect()
    {
        if (database().isOpen())
            return;
        if (const QString failure = openDatabase(database(), m_location); !failure.isEmpty()) {
            database().close();
            // The text starts with the place, which the message names already.
            const QString reason = failure.section(QLatin1Char('\n'), 1).trimmed();
            throw DbError(reason.isEmpty() ? failure : reason, -902);
        }
    }

    // Ends any earlier listing (rolling back its transaction), then reads all the statements of
    // the new one inside one transaction, running the first at once.
    void begin(int id, const QVector<BackgroundListing::Statement>& statements)
    {
        end();
        m_id = id;
        m_statements = statements;
        m_part = -1;
        m_fields.clear();
        QSqlDatabase db = database();
        if (!db.transaction())
            throw DbError::fromSql(db.lastError());
        m_inTransaction = true;
        startNext();
    }

    // Whether a page request for id can continue where the last page stopped; false once the
    // listing ended, failed or was replaced by begin().
    bool reading(int id) const { return m_query.has_value() && m_id == id; }

    // Reads up to rows rows; pieces holds what was read, split where a statement ended so
    // that the earlier ones can be shown at once. Returns whether the listing ended; stops
    // early (returning false) when stale() says a newer listing was asked for.
    template <class Piece, class Stale> bool readPage(int rows, Piece&& piece, Stale&& stale)
    {
        QVector<QVector<QVariant>> got;
        while (rows > 0) {
            // Tested before every row, so a replaced listing stops within one row; rows read so
            // far in this call are dropped without reaching piece.
            if (stale())
                return false;
            // next() is false both at the end of a statement and on failure; lastError tells the
            // two apart.
            if (!m_query->next()) {
                if (m_query->lastError().isValid())
                    throw DbError::fromSql(m_query->lastError());
                // The last statement is done: what is left goes out (possibly empty) and end()
                // rolls back, so reading() turns false.
                if (m_part + 1 >= m_statements.size()) {
                    piece(std::move(got));
                    end();
                    return true;
                }
                // A finished statement's rows go out before the next statement runs, which may be
                // slow.
                if (!got.isEmpty())
                    piece(std::exchange(got, {}));
                startNext();
                continue;
            }
            // The columns are those of the first statement; later statements are read with the
            // same count.
            QVector<QVariant> row(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i) {
                QVariant v = m_query->value(i);
                // Nulls become an invalid QVariant whatever their type, and Decimal columns are
                // handed on as trimmed text.
                if (v.isNull())
                    v = QVariant();
                else if (m_fields[i].type == FieldType::Decimal)
                    v = v.toString().trimmed();
                row[i] = v;
            }
            got.append(row);
            // The count runs across statements: with 100 rows a page and a first statement of 30
            // rows, piece gets those 30 and the page ends after 70 rows of the second.
            --rows;
        }
        // The page is full but the listing is not over, so the query stays open for fetchMore.
        piece(std::move(got));
        return false;
    }

    const QVector<FieldDef>& fields() const { return m_fields; }

    // Drops the query and rolls back the open transaction; a second call finds nothing left to do.
    void end()
    {
        m_query.reset();
        if (m_inTransaction) {
            m_inTransaction = false;
            database().rollback();
        }
    }

    // After a lost connection the rollback is skipped and the connection closed, so connect()
    // makes a new one for the next job.
    void lose()
    {
        m_query.reset();
        m_inTransaction = false;
        database().close();
    }

private:
    // Moves to the next statement, binding its params in order; only the first statement's record
    // supplies m_fields.
    void startNext()
    {
        ++m_part;
        const BackgroundListing::Statement& s = m_statements[m_part];
        SqlStatement st(s.sql);
        st.bindPositional(s.params);
        m_query.reset();
        m_query.emplace(st.exec(database()));
        if (m_part == 0) {
            const QSqlRecord rec = m_query->record();
            for (int i = 0; i < rec.count(); ++i)
                m_fields.append(fieldFromSql(rec.field(i)));
        }
    }

    DatabaseLocation m_location;
    QString m_connection;
    std::optional<QSqlQuery> m_query;
    bool m_inTransaction = false;
    int m_id = 0;
    QVector<BackgroundListing::Statement> m_statements;
    int m_part = -1;
    QVector<FieldDef> m_fields;
};

// A failure ends the listing as well as the request: final and atEnd are both set, so fetchMore
// does nothing until the next list().
Answer failure(int id, Failure kind, const DbError& e)
{
    Answer a;
    a.id = id;
    a.final = a.atEnd = true;
    a.failure = kind;
    a.message = e.message();
    a.sqlCode = e.sqlCode();
    return a;
}

} // namespace

// Wakes waitUntilSettled and posts deliver() to the owner's thread; a posted call that finds the
// queue already drained does nothing.
void BackgroundListing::Shared::answer(BackgroundListing* to, Answer a)
{
    {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(a));
    }
    answered.notify_all();
    QMetaObject::invokeMethod(
        to, [to] { to->deliver(); }, Qt::QueuedConnection);
}

// The reader thread's loop: one job per turn, one page per job.
void BackgroundListing::Shared::run()
{
    // Made on this thread, so its connection is used only on the thread that created it, as Qt
    // requires.
    Reader reader(location);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // stop wins even over a pending job.
            wake.wait(lock, [this] { return stop || pending.has_value(); });
            if (stop)
                return;
            job = std::move(*pending);
            pending.reset();
        }
        // True once list() has moved latest to a newer listing, or the destructor has set it to 0.
        const auto stale = [&] { return latest.load() != job.id; };
        // A job replaced before it started gets no answer; the newer one is already waiting in
        // pending.
        if (stale())
            continue;
        // Only a new listing's first answer carries the columns and tells the window to replace
        // its rows.
        bool first = !job.more;
        // A failed connection is reported as Unreachable for a server and as Refused for a local
        // file.
        try {
            reader.connect();
        } catch (const DbError& e) {
            answer(
                owner,
                failure(job.id, location.isServer() ? Failure::Unreachable : Failure::Refused, e));
            continue;
        }
        try {
            if (job.more) {
                // The listing ended or failed since the last page, so an empty final answer at its
                // end lets the window stop being busy.
                if (!reader.reading(job.id)) {
                    Answer a;
                    a.id = job.id;
                    a.final = a.atEnd = true;
                    answer(owner, std::move(a));
                    continue;
                }
            } else {
                reader.begin(job.id, job.statements);
            }
            // piece holds back the newest piece so the final answer, which carries atEnd, has
            // rows. With pages of 100 and statements of 30 and 200 rows, 30 rows go out first with
            // the columns, and the final answer brings 70 rows with atEnd false.
            QVector<QVector<QVariant>> last;
            bool haveLast = false;
            // Each piece but the last goes out as soon as it is read.
            const auto piece = [&](QVector<QVector<QVariant>> rows) {
                if (haveLast) {
                    Answer a;
                    a.id = job.id;
                    a.first = std::exchange(first, false);
                    if (a.first)
                        a.rows.fields = reader.fields();
                    a.rows.rows = std::move(last);
                    answer(owner, std::move(a));
                }
                last = std::move(rows);
                haveLast = true;
            };
            const bool ended = reader.readPage(pageRows, piece, stale);
            // A listing replaced during the page gets no final answer; deliver() would drop it
            // anyway as its id is not current.
            if (stale())
                continue;
            Answer a;
            a.id = job.id;
            a.first = first;
            if (first)
                a.rows.fields = reader.fields();
            a.rows.rows = std::move(last);
            a.atEnd = ended;
            a.final = true;
            answer(owner, std::move(a));
        } catch (const DbError& e) {
            if (e.connectionLost())
                reader.lose();
            else
                reader.end();
            answer(owner,
                   failure(job.id, e.connectionLost() ? Failure::Lost : Failure::Refused, e));
        }
    }
}

// The reader thread starts here and lives until the destructor joins it.
BackgroundListing::BackgroundListing(const DatabaseLocation& location, int pageRows,
                                     QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->location = location;
    m_shared->pageRows = std::max(1, pageRows);
    m_shared->owner = this;
    m_shared->reader = std::thread([s = m_shared.get()] { s->run(); });
}

BackgroundListing::~BackgroundListing()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        // No job id is 0, so the page being read turns stale at its next row and readPage returns.
        m_shared->latest = 0;
    }
    m_shared->wake.notify_all();
    // A statement being read runs to its end first; the page it fills is dropped.
    m_shared->reader.join();
}

// Numbers start at 1, so 0 never names a listing. latest and pending change under one lock, so the
// reader never sees one without the other.
int BackgroundListing::list(const QVector<Statement>& statements)
{
    const int id = m_current + 1;
    m_current = id;
    m_busy = true;
    m_atEnd = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->latest = id;
        m_shared->pending = Job{id, false, statements};
    }
    m_shared->wake.notify_all();
    return id;
}

// m_current 0 means nothing has been listed yet. The page job reuses the current id, which latest
// already holds.
void BackgroundListing::fetchMore()
{
    if (m_busy || m_atEnd || m_current == 0)
        return;
    m_busy = true;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pending = Job{m_current, true, {}};
    }
    m_shared->wake.notify_all();
}

// Waits for the final answer of the current listing and delivers it here, which clears m_busy. If
// a receiver starts a new listing meanwhile, m_busy stays true and the loop waits for that one
// too.
void BackgroundListing::waitUntilSettled()
{
    while (m_busy) {
        {
            std::unique_lock lock(m_shared->mutex);
            m_shared->answered.wait(lock, [this] {
                for (const Answer& a : m_shared->answers)
                    if (a.id == m_current && a.final)
                        return true;
                return false;
            });
        }
        deliver();
    }
}

// The queue is taken in one swap so the lock is not held while signals run.
void BackgroundListing::deliver()
{
    std::deque<Answer> answers;
    {
        std::lock_guard lock(m_shared->mutex);
        answers.swap(m_shared->answers);
    }
    for (Answer& a : answers) {
        // A replaced listing's rows never reach the window.
        if (a.id != m_current)
            continue;
        // Only the final answer clears busy and sets atEnd; earlier pieces of the same page leave
        // the object busy.
        if (a.final) {
            m_busy = false;
            m_atEnd = a.atEnd;
        }
        // Messages name the server for a server connection and the database file otherwise.
        const QString where = m_shared->location.isServer() ? m_shared->location.serverName()
                                                            : m_shared->location.database;
        switch (a.failure) {
        case Failure::None:
            emit rowsArrived(a.id, a.rows, a.first, a.atEnd);
            break;
        case Failure::Refused:
            emit failed(a.id, a.message, a.sqlCode);
            break;
        case Failure::Lost:
            qCWarning(lcData).noquote()
                << "listing connection to" << m_shared->location.describe() << "lost:" << a.message;
            emit failed(a.id, text("data.dmdata.connectionLost", m_language).arg(where, a.message),
                        a.sqlCode);
            break;
        case Failure::Unreachable:
            emit failed(a.id, text("data.dmdata.serverAway", m_language).arg(where, a.message),
                        a.sqlCode);
            break;
        }
        // A receiver may have started another listing.
        if (a.id != m_current)
            break;
    }
}
