#pragma once

#include <QString>
#include <exception>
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
