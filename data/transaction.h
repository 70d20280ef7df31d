#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class TdmData;

// The guard of every composed write: begins a transaction of the data module, and rolls it back
// unless commit() was reached, whatever way the scope is left.
//
//     Transaction t(data);
//     ... writes ...
//     t.commit();
class Transaction
{
public:
    explicit Transaction(TdmData& data);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; a failed commit throws and leaves nothing committed.
    void commit();
    // Rolls back now and logs why; the destructor then does nothing.
    void rollBack(const QString& cause);

private:
    TdmData& m_data;
    bool m_done = false;
    int m_uncaught = 0;
};

// Runs write inside a Transaction and commits. An exception rolls back, is logged with its
// cause and goes on to the caller.
template <class F> decltype(auto) inTransaction(TdmData& data, F&& write)
{
    Transaction t(data);
    try {
        if constexpr (std::is_void_v<decltype(write())>) {
            std::forward<F>(write)();
            t.commit();
        } else {
            decltype(auto) result = std::forward<F>(write)();
            t.commit();
            return result;
        }
    } catch (const std::exception& e) {
        t.rollBack(QString::fromUtf8(e.what()));
        throw;
    }
}

// Whether e is a clash with another workstation's write (a duplicate key, an update conflict, a
// deadlock or a lock conflict), which a fresh attempt may not meet.
bool isWriteConflict(const std::exception& e);

// The bound of retriedWrite: this many attempts in all. A writer that waited for another's
// lock on a counter row meets the conflict the moment the other commits, and then races every
// other waiter for the row: with four workstations storing pictures without pause, 25 attempts
// still let a save lose every round now and then. Each lost round means another workstation's
// save went through; the pauses stay short and add up to a few seconds at most.
inline constexpr int kWriteAttempts = 60;

// After failed attempt number attempt (from 1): counts, logs and pauses before the next one
// when e is a conflict and the bound allows; false when the failure goes to the caller.
bool retryAfterConflict(const std::exception& e, int attempt);

// After the last failed attempt: a conflict goes on as a DbError whose message says that another
// workstation was in the way (in data's language) before the engine's text; anything else as
// it came.
[[noreturn]] void rethrowWriteFailure(const TdmData& data, const std::exception& e);

// Retries made by this process since it started (the benchmark reports them).
long long writeRetries();

// Runs write whole in a Transaction, and again after a short random pause when it meets a
// conflict with another workstation, up to kWriteAttempts times; any other failure, or the last
// conflict, goes on to the caller. undo runs after every failed attempt and restores what write
// changed outside the database (a pending dataset row, a key given to a row), so that the next
// attempt starts from the same state.
template <class F>
decltype(auto) retriedWrite(TdmData& data, F&& write, const std::function<void()>& undo = {})
{
    for (int attempt = 1;; ++attempt) {
        try {
            return inTransaction(data, write);
        } catch (const std::exception& e) {
            if (undo)
                undo();
            if (!retryAfterConflict(e, attempt))
                rethrowWriteFailure(data, e);
        }
    }
}
