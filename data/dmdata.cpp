#include "dmdata.h"

#include "changenotices.h"
#include "databasesettings.h"
#include "dberror.h"
#include "errorpath.h"
#include "firebirdenv.h"
#include "logging.h"
#include "messagebox.h"
#include "programfolders.h"
#include "schemaupgrade.h"
#include "sqlstatement.h"
#include "texts.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <algorithm>

TdmData* dmData = nullptr;

namespace {

// Firebird's SQL type codes, as QSqlField::typeID() reports them.
constexpr int kSqlShort = 500;

} // namespace

FieldDef fieldFromSql(const QSqlField& f)
{
    FieldDef d;
    d.name = f.name();
    switch (f.metaType().id()) {
    case QMetaType::Int:
        d.type = (f.typeID() & ~1) == kSqlShort ? FieldType::SmallInt : FieldType::Integer;
        break;
    case QMetaType::LongLong:
        d.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
        if (f.precision() > 0) {
            d.type = FieldType::Decimal;
            d.scale = f.precision();
        } else {
            d.type = FieldType::Float;
        }
        break;
    case QMetaType::QDate:
        d.type = FieldType::Date;
        break;
    case QMetaType::QTime:
        d.type = FieldType::Time;
        break;
    case QMetaType::QDateTime:
        d.type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        d.type = FieldType::Blob;
        break;
    default:
        d.type = FieldType::String;
        d.size = f.length() > 0 ? int(f.length()) / 4 : 0; // UTF8: four bytes a character
        break;
    }
    return d;
}

namespace {

bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(s).hasMatch();
}

QString quoted(const QString& name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

TdmData::TdmData(const QString& databasePath, QObject* parent)
    : TdmData(
          DatabaseLocation::embedded(databasePath.isEmpty() ? defaultDatabasePath() : databasePath),
          parent)
{
}

TdmData::TdmData(const DatabaseLocation& location, QObject* parent)
    : TdmData(location, true, parent)
{
}

TdmData::TdmData(const DatabaseLocation& location, WorkerConnection, QObject* parent)
    : TdmData(location, false, parent)
{
}

TdmData::TdmData(const DatabaseLocation& location, bool primary, QObject* parent)
    : QObject(parent), m_location(location)
{
    if (primary) {
        dmData = this;
        setLanguageIndexSource([] { return dmData ? dmData->FLanguageIndex : 0; });
    }

    ClientDataSet1 = new ClientDataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    m_captionProvider = new DataSetProvider(*this, this);
    ClientDataSet1->setProvider(m_captionProvider);
    m_notices = new ChangeNotices(*this, this);
    // The interface's connection hears the notices; a worker's would only duplicate them.
    if (!primary)
        disconnect(this, &TdmData::reconnected, m_notices, nullptr);

    m_connection = QStringLiteral("dmData-%1").arg(quintptr(this), 0, 16);
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
    FCanLogin = false;
    // No database named: the caller has said why already.
    if (m_location.database.isEmpty())
        return;
    if (const QString failure = openConnection(); !failure.isEmpty()) {
        m_openFailure = failure;
        if (primary)
            ShowException(failure);
        else
            m_lost = true; // a worker tries again with its next operation
        return;
    }
    if (!primary)
        return;
    try {
        GetLanguage();
    } catch (const DbError& e) {
        ShowException(e.message());
    }
    ensureColumns(*this);
    ensureIndexes(*this);
    m_notices->start();
}

QString TdmData::openConnection()
{
    return openDatabase(database(), m_location);
}

QString openDatabase(QSqlDatabase db, const DatabaseLocation& location)
{
    const QString where = location.describe();
    // The client library reads its settings from the engine folders even for a server.
    const QString envError = prepareEmbeddedFirebird();
    if (!envError.isEmpty()) {
        qCWarning(lcData).noquote() << envError;
        return QStringLiteral("%1\n%2").arg(where, envError);
    }
    if (location.isServer()) {
        db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
    } else {
        // Nothing reaches the engine unless no other engine has the file.
        if (const QString refused = claimDatabaseFile(location.database); !refused.isEmpty()) {
            qCWarning(lcData).noquote() << refused;
            return refused;
        }
        keepDatabaseFilePrivate(location.database);
        db.setUserName(kEmbeddedUser);
        db.setPassword(kEmbeddedPassword);
    }
    db.setDatabaseName(location.database);
    if (!db.open()) {
        QString text = db.lastError().databaseText().trimmed();
        if (text.isEmpty())
            text = db.lastError().text().trimmed();
        qCWarning(lcData).noquote() << "cannot open" << where << ":" << text;
        return QStringLiteral("%1\n%2").arg(where, text);
    }
    return {};
}

template <class F> decltype(auto) TdmData::watched(F&& work)
{
    try {
        return std::forward<F>(work)();
    } catch (const DbError& e) {
        if (!e.connectionLost())
            throw;
        connectionFailed(e);
    }
}

namespace {

// The same failure again, in a later step of an action whose failure was shown.
class ReportedDbError : public DbError, public AlreadyReported
{
public:
    using DbError::DbError;
};

QString whereTheDataLives(const DatabaseLocation& location)
{
    return location.isServer() ? location.serverName() : location.database;
}

} // namespace

void TdmData::connectionFailed(const DbError& error)
{
    qCWarning(lcData).noquote() << "connection to" << m_location.describe()
                                << "lost:" << error.message();
    // The engine ended whatever transaction was open: nothing of it was written.
    m_lost = true;
    m_open = false;
    m_composed = false;
    m_pendingMerge.clear();
    // Subscriptions go before the connection they live on.
    m_notices->stop();
    database().close();
    if (m_quiet)
        throw ReportedDbError(error.message(), error.sqlCode());
    quietUntilIdle();
    throw DbError(text("data.dmdata.connectionLost", FLanguageIndex)
                      .arg(whereTheDataLives(m_location), error.message()),
                  error.sqlCode());
}

void TdmData::quietUntilIdle()
{
    if (m_quiet)
        return;
    m_quiet = true;
    endQuietAfter(QThread::currentThread()->loopLevel(), 0);
}

void TdmData::endQuietAfter(int actionLoopLevel, int ms)
{
    QTimer::singleShot(ms, this, [this, actionLoopLevel] {
        // The error box runs a loop of its own while the action waits for it: the action is
        // over only when its own loop runs again.
        if (QThread::currentThread()->loopLevel() > actionLoopLevel)
            endQuietAfter(actionLoopLevel, 50);
        else
            m_quiet = false;
    });
}

void TdmData::reconnect()
{
    // Once per action: a later step of an action that met the lost connection does not try again.
    if (m_quiet)
        throw ReportedDbError(text("data.dmdata.serverAway", FLanguageIndex)
                                  .arg(whereTheDataLives(m_location), QString()));
    m_notices->stop();
    database().close();
    if (const QString failure = openConnection(); !failure.isEmpty()) {
        database().close();
        quietUntilIdle();
        // The open's text starts with the place; the engine's reason follows.
        const QString reason = failure.section(QLatin1Char('\n'), 1).trimmed();
        throw DbError(text("data.dmdata.serverAway", FLanguageIndex)
                          .arg(whereTheDataLives(m_location), reason.isEmpty() ? failure : reason),
                      -902);
    }
    m_lost = false;
    qCInfo(lcData).noquote() << "connected again to" << m_location.describe();
    emit reconnected();
}

TdmData::~TdmData()
{
    m_notices->stop();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            if (m_open)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
    if (dmData == this)
        dmData = nullptr;
}

QString TdmData::defaultDatabasePath()
{
    return ownDatabasePath(ProgramFolders::current());
}

QSqlDatabase TdmData::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool TdmData::isConnected() const
{
    return database().isOpen();
}

void TdmData::requireConnection()
{
    if (m_lost)
        reconnect();
    if (!isConnected())
        throw DbError(QStringLiteral("The database %1 is not open.").arg(m_location.describe()));
}

void TdmData::rollbackOpen()
{
    if (m_open) {
        m_open = false;
        m_composed = false;
        m_pendingMerge.clear();
        watched([this] {
            if (!database().rollback())
                throw DbError::fromSql(database().lastError());
        });
    }
}

void TdmData::startRead()
{
    requireConnection();
    if (m_composed)
        return; // a read inside a composed write must not discard it
    rollbackOpen();
    watched([this] {
        if (!database().transaction())
            throw DbError::fromSql(database().lastError());
    });
    m_open = true;
}

// ---------------------------------------------------------------------------------------------
// Reads

ResultTable TdmData::selectRows(const QString& sql, const QVariantList& params,
                                bool columnsOnDemand, bool freshTransaction,
                                const QStringList& onDemandColumns)
{
    requireConnection();
    if (freshTransaction)
        startRead();
    return watched([&] { return listRows(sql, params, columnsOnDemand, onDemandColumns); });
}

ResultTable TdmData::listRows(const QString& sql, const QVariantList& params, bool columnsOnDemand,
                              const QStringList& onDemandColumns)
{
    // A listing that leaves columns out is wrapped below; its columns are learnt from a
    // statement that delivers no row, so that the listing runs once, not twice. A statement
    // that cannot stand in a derived table is run as it is.
    QSqlQuery q;
    bool probed = false;
    if (columnsOnDemand) {
        try {
            SqlStatement probe(QStringLiteral("select first 0 * from (%1) q_").arg(sql));
            probe.bindPositional(params);
            q = probe.exec(database());
            probed = true;
        } catch (const DbError&) {
        }
    }
    if (!probed) {
        SqlStatement first(sql);
        first.bindPositional(params);
        q = first.exec(database());
    }

    ResultTable table;
    const QSqlRecord rec = q.record();
    bool wrap = false;
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef f = fieldFromSql(rec.field(i));
        if (f.type == FieldType::Decimal)
            wrap = true;
        if (columnsOnDemand &&
            (onDemandColumns.isEmpty() ? f.type == FieldType::Blob
                                       : onDemandColumns.contains(f.name, Qt::CaseInsensitive))) {
            f.onDemand = true;
            wrap = true;
            table.compact = true;
        }
        table.fields.append(f);
    }

    // Scaled numerics are read as text (the driver goes through a double) and on-demand columns
    // are left out of the listing (the driver reads every blob of every fetched row; the engine
    // sorts only what is selected): both by selecting from the statement as a derived table.
    QVector<int> source(table.fields.size(), -1);
    if (wrap) {
        QStringList cols;
        for (int i = 0; i < table.fields.size(); ++i) {
            const FieldDef& f = table.fields[i];
            if (f.onDemand)
                continue;
            const QString col = QStringLiteral("q_.") + quoted(f.name);
            if (f.type == FieldType::Decimal)
                cols << QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(col);
            else
                cols << col;
            source[i] = int(cols.size()) - 1;
        }
        if (cols.isEmpty())
            cols << QStringLiteral("1");
        q.finish();
        q = QSqlQuery();
        SqlStatement outer(
            QStringLiteral("select %1 from (%2) q_").arg(cols.join(QLatin1Char(',')), sql));
        outer.bindPositional(params);
        q = outer.exec(database());
    } else {
        for (int i = 0; i < source.size(); ++i)
            source[i] = i;
        if (probed) {
            q.finish();
            q = QSqlQuery();
            SqlStatement listing(sql);
            listing.bindPositional(params);
            q = listing.exec(database());
        }
    }

    const int listed =
        int(std::count_if(source.begin(), source.end(), [](int s) { return s >= 0; }));
    while (q.next()) {
        QVector<QVariant> row(table.compact ? listed : table.fields.size());
        for (int i = 0, slot = 0; i < table.fields.size(); ++i) {
            if (source[i] < 0)
                continue;
            QVariant v = q.value(source[i]);
            if (v.isNull())
                v = QVariant();
            else if (table.fields[i].type == FieldType::Decimal)
                v = v.toString().trimmed();
            row[table.compact ? slot++ : i] = v;
        }
        table.rows.append(row);
    }
    return table;
}

QVariant TdmData::selectBlob(const QString& table, const QString& keyField, const QString& field,
                             const QVariant& key)
{
    requireConnection();
    if (!isIdentifier(table) || !isIdentifier(keyField) || !isIdentifier(field))
        throw DbError(QStringLiteral("Not a column: %1.%2").arg(table, field));
    // A column read later belongs to its listing: it runs in the open transaction, if any.
    SqlStatement st(QStringLiteral("select %1 from %2 where %3=?").arg(field, table, keyField));
    st.bindPositional({key});
    return watched([&] {
        QSqlQuery q = st.exec(database());
        if (!q.next())
            return QVariant();
        const QVariant v = q.value(0);
        return v.isNull() ? QVariant() : v;
    });
}

QVector<QVector<QVariant>> TdmData::selectColumns(const QString& table, const QString& keyField,
                                                  const QStringList& fields,
                                                  const QVariantList& keys)
{
    QVector<QVector<QVariant>> values(keys.size(), QVector<QVariant>(fields.size()));
    if (fields.isEmpty() || keys.isEmpty())
        return values;
    for (const QString& name : QStringList{table, keyField} + fields) {
        if (!isIdentifier(name))
            throw DbError(QStringLiteral("Not a column: %1.%2").arg(table, name));
    }
    QHash<QString, QVector<QVariant>> byKey;
    // Well below the engine's limit on an IN list.
    constexpr int kChunk = 200;
    for (int from = 0; from < keys.size(); from += kChunk) {
        const QVariantList chunk = keys.mid(from, kChunk);
        const QString marks = QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','));
        // Read in the open transaction, as selectBlob reads.
        ResultTable t = selectRows(QStringLiteral("select %1, %2 from %3 where %1 in (%4)")
                                       .arg(keyField, fields.join(QLatin1Char(',')), table, marks),
                                   chunk, false);
        for (QVector<QVariant>& r : t.rows) {
            const QString k = r.value(0).toString();
            r.removeFirst();
            byKey.insert(k, std::move(r));
        }
    }
    for (int i = 0; i < keys.size(); ++i) {
        const auto it = byKey.constFind(keys[i].toString());
        if (it != byKey.constEnd())
            values[i] = *it;
    }
    return values;
}

void TdmData::GetDataset(ClientDataSet& dataset, const QString& sql, const QVariantList& params)
{
    dataset.close();
    startRead();
    dataset.setCommandText(sql);
    dataset.setParams(params);
    dataset.open();
}

void TdmData::OpenClientDataset(ClientDataSet& dataset, const QString& sql,
                                const QVariantList& params)
{
    GetDataset(dataset, sql, params);
}

QVariant TdmData::GetScular(const QString& sql, const QVariantList& params)
{
    const ResultTable t = selectRows(sql, params, false, true);
    if (t.rows.isEmpty() || t.rows.first().isEmpty())
        return QVariant();
    return t.rows.first().first();
}

int TdmData::counterKey(const QString& sql, const QString& counter)
{
    const QVariant value = GetScular(sql);
    if (value.isNull())
        throw DbError(text("data.dmdata.missingCounter", FLanguageIndex).arg(counter));
    return value.toInt();
}

// ---------------------------------------------------------------------------------------------
// Writes

int TdmData::takeCounterKey(const QString& updateSql, const QString& selectSql,
                            const QString& counter)
{
    // Moving the counter first locks its row: a second workstation waits here, before it has
    // written anything, instead of clashing on the key later.
    ExcSQL_NoInternalTrans(updateSql);
    return counterKey(selectSql, counter) - 1;
}

void TdmData::TransactionBegin()
{
    requireConnection();
    rollbackOpen();
    watched([this] {
        if (!database().transaction())
            throw DbError::fromSql(database().lastError());
    });
    m_open = true;
    m_composed = true;
    m_pendingMerge.clear();
}

void TdmData::TransactionCommit()
{
    requireConnection();
    if (!m_open)
        throw DbError(QStringLiteral("There is no transaction to commit."));
    const bool ok = database().commit();
    m_open = false;
    m_composed = false;
    const auto merged = std::exchange(m_pendingMerge, {});
    if (!ok)
        watched([this]() -> void { throw DbError::fromSql(database().lastError()); });
    for (const QPointer<ClientDataSet>& ds : merged) {
        if (ds)
            ds->mergeChangeLog();
    }
}

void TdmData::TransactionRollBack()
{
    if (!isConnected())
        return;
    rollbackOpen();
}

void TdmData::ExcSQL_NoInternalTrans(const QString& sql, const QVariantList& params)
{
    requireConnection();
    if (!m_composed)
        throw DbError(QStringLiteral("A write was made outside a transaction: %1").arg(sql));
    SqlStatement st(sql);
    st.bindPositional(params);
    watched([&] { st.exec(database()); });
}

bool TdmData::ownTransaction(const std::function<void()>& write)
{
    try {
        // The datasets' change logs stay pending until a commit, so the whole write can run
        // again.
        retriedWrite(*this, write);
        return true;
    } catch (const AlreadyReported&) {
        // The action's failure has been shown already.
    } catch (const std::exception& e) {
        // An update handler's own failure is undone and reported the same way.
        // A conflict that outlasted the retries says so in the message already.
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

bool TdmData::ExcSQL(const QString& sql, const QVariantList& params)
{
    return ownTransaction([&] { ExcSQL_NoInternalTrans(sql, params); });
}

void TdmData::ApplyUpdateCDSToDB_NoInternalTrans(const QList<ClientDataSet*>& datasets)
{
    requireConnection();
    if (!m_composed)
        throw DbError(QStringLiteral("Changes were applied outside a transaction."));
    for (ClientDataSet* ds : datasets)
        ds->applyUpdates(0);
    // Merged when the caller commits, so that a failed commit keeps them pending.
    for (ClientDataSet* ds : datasets)
        m_pendingMerge.append(ds);
}

bool TdmData::ApplyUpdateCDSToDB(const QList<ClientDataSet*>& datasets)
{
    return ownTransaction([&] { ApplyUpdateCDSToDB_NoInternalTrans(datasets); });
}

void TdmData::updateData(ClientDataSet& /*source*/, const DeltaRecord& delta, const QString& sql)
{
    requireConnection();
    SqlStatement st(sql);
    for (const QString& name : st.paramNames())
        st.bind(name, QVariant());
    for (int i = 0; i < delta.fieldCount(); ++i) {
        const FieldDef& f = delta.field(i);
        if (!st.hasParam(f.name))
            continue;
        // A column the change carries takes its new value (a cleared one is written as null),
        // any other its stored value; this serves insertions, modifications and deletions.
        const QVariant v = delta.isAssigned(i) ? delta.newValue(i) : delta.oldValue(i);
        st.bind(f.name, v, f.type);
    }
    watched([&] { st.exec(database()); });
}
