#include "transaction.h"

#include "dmdata.h"
#include "logging.h"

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
