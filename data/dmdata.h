#pragma once

#include "clientdataset.h"
#include "databaselocation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

class ChangeNotices;
class DataGrid;
class DbError;
class QWidget;

// The one object through which every window reaches the database: one connection, at most one
// open transaction, the login state and the caption operations.
//
// Reads end the open transaction by rollback and leave a fresh one open, except inside a
// composed write (between TransactionBegin and TransactionCommit/RollBack), where they run in
// the write's transaction and discard nothing.
class TdmData : public QObject
{
    Q_OBJECT
public:
    // Opens databasePath, or protocal.dll beside the executable when it is empty. A database
    // that cannot be opened is reported with ShowError and leaves the module unconnected.
    explicit TdmData(const QString& databasePath = {}, QObject* parent = nullptr);
    // Opens the embedded file or the server database that location names; a location without
    // a database leaves the module unconnected and says nothing.
    explicit TdmData(const DatabaseLocation& location, QObject* parent = nullptr);
    // A further connection to the same database, made and used on a worker thread: it does not
    // become dmData, listens to no change notices and shows nothing (openFailure() says why it
    // is not connected). Use its reads and composed writes; its language is the caller's to set.
    struct WorkerConnection
    {
    };
    TdmData(const DatabaseLocation& location, WorkerConnection, QObject* parent = nullptr);
    ~TdmData() override;

    static QString defaultDatabasePath();
    bool isConnected() const;
    // Why a worker connection could not be opened; empty when it was.
    QString openFailure() const { return m_openFailure; }
    QString databasePath() const { return m_location.database; }
    const DatabaseLocation& location() const { return m_location; }
    QSqlDatabase database() const;
    // Changes committed by any workstation, as signals (see changenotices.h).
    ChangeNotices& changeNotices() const { return *m_notices; }

    // Login state.
    bool FCanLogin = false;
    int FUserInterID = 0;
    QString FUserName;
    int FLanguageIndex = 0;
    QString FLanguage;

    // The module's own reader, used by the caption operations.
    ClientDataSet* ClientDataSet1 = nullptr;

    // Reads; errors are thrown as DbError. params bind to "?" placeholders in order.
    void GetDataset(ClientDataSet& dataset, const QString& sql, const QVariantList& params = {});
    void OpenClientDataset(ClientDataSet& dataset, const QString& sql,
                           const QVariantList& params = {});
    // First column of the first row; null when there is no row.
    QVariant GetScular(const QString& sql, const QVariantList& params = {});
    // The next key that the counter row read by sql holds. A missing row or an empty value
    // would read as key 0 (the observation room's, and handed out on every save): it throws a
    // refusal naming counter instead.
    int counterKey(const QString& sql, const QString& counter);
    // Inside a composed write: advances the counter by updateSql (its "+1" statement), reads it
    // back by selectSql and returns the key it held, which the write then stores.
    int takeCounterKey(const QString& updateSql, const QString& selectSql, const QString& counter);

    // Self-contained writes: report a failure with ShowError, roll back, never throw, and
    // return whether they succeeded.
    bool ExcSQL(const QString& sql, const QVariantList& params = {});
    bool ApplyUpdateCDSToDB(const QList<ClientDataSet*>& datasets);

    // Writes inside the caller's transaction; errors are thrown.
    void ExcSQL_NoInternalTrans(const QString& sql, const QVariantList& params = {});
    void ApplyUpdateCDSToDB_NoInternalTrans(const QList<ClientDataSet*>& datasets);
    // Runs sql for one change: each ":Name" takes the change's new value, or its old value when
    // the change does not carry one (binary blobs: the new bytes, else the stored ones).
    void updateData(ClientDataSet& source, const DeltaRecord& delta, const QString& sql);

    void TransactionBegin();
    void TransactionCommit();
    void TransactionRollBack();
    bool inComposedWrite() const { return m_composed; }

    // Captions.
    void GetLanguage();
    void ChangeLanguage(QWidget* container, const QString& catalog, const QString& bigKey);
    void ChangeLanguage(DataGrid* grid, const QString& catalog, const QString& bigKey);
    void SetFormName(QWidget* form, const QString& catalog);
    void SetColumnCaptionByName(DataGrid* grid, const QString& colName, const QString& caption);

    // Used by providers.
    // columnsOnDemand leaves columns out of the listing: those in onDemandColumns, or every
    // binary blob when it is empty. The rows then hold the listed columns only (compact).
    ResultTable selectRows(const QString& sql, const QVariantList& params, bool columnsOnDemand,
                           bool freshTransaction = false, const QStringList& onDemandColumns = {});
    QVariant selectBlob(const QString& table, const QString& keyField, const QString& field,
                        const QVariant& key);
    // The fields of the rows with these keys, in the keys' order; nulls for a key no row has.
    QVector<QVector<QVariant>> selectColumns(const QString& table, const QString& keyField,
                                             const QStringList& fields, const QVariantList& keys);

    // Whether the server went away and the next operation will connect again.
    bool connectionLost() const { return m_lost; }

Q_SIGNALS:
    // A lost connection was made anew: what was tied to the old one (event subscriptions) must
    // be set up again.
    void reconnected();

private:
    TdmData(const DatabaseLocation& location, bool primary, QObject* parent);
    ResultTable listRows(const QString& sql, const QVariantList& params, bool columnsOnDemand,
                         const QStringList& onDemandColumns);
    // Throws unless connected; after a lost connection, connects again first.
    void requireConnection();
    // Runs work on the connection; an error that means the connection is gone closes it and
    // is reported once for the action (see lostError).
    template <class F> decltype(auto) watched(F&& work);
    [[noreturn]] void connectionFailed(const DbError& error);
    void reconnect();
    // Called when an error was thrown to the user: later failures of the same action, until
    // the event loop runs again, are not shown again.
    void quietUntilIdle();
    void endQuietAfter(int actionLoopLevel, int ms);
    // Runs a write in a transaction of its own: commits, or rolls back and reports the failure.
    bool ownTransaction(const std::function<void()>& write);
    void startRead();
    void rollbackOpen();
    void captionRows(const QString& catalog, const QString& bigKey);

    // Opens the connection; the reason it failed, or empty.
    QString openConnection();

    DatabaseLocation m_location;
    QString m_connection;
    QString m_openFailure;
    bool m_open = false;     // a transaction of ours is open
    bool m_composed = false; // ... and it is a caller's composed write
    bool m_lost = false;     // the server went away: connect again before the next operation
    bool m_quiet = false;    // a failure of this action has been shown already
    // Datasets applied inside the composed write: their logs are merged only once it commits.
    QList<QPointer<ClientDataSet>> m_pendingMerge;
    DataSetProvider* m_captionProvider = nullptr;
    ChangeNotices* m_notices = nullptr;
};

extern TdmData* dmData;

class QSqlField;
// Opens db on the embedded file or the server database that location names (the module's own
// rules: engine folders, the file's claim, its owner-only mode); the reason it failed, as
// "place\nreason", or empty.
QString openDatabase(QSqlDatabase db, const DatabaseLocation& location);
// The column a statement's result field becomes.
FieldDef fieldFromSql(const QSqlField& field);
