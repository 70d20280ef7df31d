#include "transaction.h"

#include "dberror.h"
#include "dmdata.h"
#include "logging.h"
#include "texts.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>

Transaction::Transaction(TdmData& data) : m_data(data), m_uncaught(std::uncaught_exceptions())
{
    m_data.TransactionBegin();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    rollBack(std::uncaught_exceptions() > m_uncaught
                 ? QStringLiteral("an error ended the write")
                 : QStringLiteral("the write was left without commit"));
}

void Transaction::commit()
{
    // A failed commit has ended the transaction already (the engine rolls it back).
    m_done = true;
    m_data.TransactionCommit();
}

void Transaction::rollBack(const QString& cause)
{
    if (m_done)
        return;
    m_done = true;
    qCWarning(lcData).noquote() << "write rolled back:" << cause;
    try {
        m_data.TransactionRollBack();
    } catch (const std::exception& e) {
        // The connection is gone with the transaction; nothing is left to undo.
        qCWarning(lcData).noquote() << "rollback failed:" << e.what();
    }
}

namespace {
std::atomic<long long> g_retries{0};
} // namespace

bool isWriteConflict(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && db->writeConflict();
}

bool retryAfterConflict(const std::exception& e, int attempt)
{
    if (attempt >= kWriteAttempts || !isWriteConflict(e))
        return false;
    ++g_retries;
    // Random, so that two workstations that clashed do not meet again; short, as the usual
    // cause (a counter row another workstation held) is gone the moment the conflict is
    // reported; growing a little, so that a busy row gets room.
    const int pauseMs = 1 + int(QRandomGenerator::global()->bounded(4 + 3 * std::min(attempt, 30)));
    qCDebug(lcData).noquote() << "write conflict, attempt" << attempt << "of" << kWriteAttempts
                              << "- again in" << pauseMs << "ms:" << e.what();
    QThread::msleep(pauseMs);
    return true;
}

void rethrowWriteFailure(const TdmData& data, const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    if (!db || !isWriteConflict(e))
        throw;
    const QString conflict = text("data.dmdata.workstationConflict", data.FLanguageIndex);
    if (conflict.isEmpty())
        throw;
    throw DbError(conflict + QStringLiteral("\n\n") + db->message(), db->sqlCode());
}

long long writeRetries()
{
    return g_retries.load();
}
