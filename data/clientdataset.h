#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class ClientDataSet;
class DataSetProvider;
class TdmData;

enum class FieldType
{
    Integer,
    SmallInt,
    LargeInt,
    Float,
    Decimal,
    String,
    Date,
    Time,
    DateTime,
    Blob
};

// Column of an in-memory result table. Decimal values are kept as exact text ("2.68").
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters, for strings
    int scale = 0; // digits after the point, for decimals
    bool required = false;
    bool readOnly = false;
    // Left out of the listing: read by key the first time a row's value is read.
    bool onDemand = false;
    // A lookup column shows lookupResultField of the lookupDataSet row whose lookupKeyField
    // equals this row's keyField. It is computed, never stored, never part of a change.
    bool isLookup = false;
    QPointer<ClientDataSet> lookupDataSet;
    QString keyField;
    QString lookupKeyField;
    QString lookupResultField;
};

bool isBlobType(FieldType t);

// What a statement delivered: columns and every row.
struct ResultTable
{
    QVector<FieldDef> fields;
    QVector<QVector<QVariant>> rows;
    // The rows hold the listed columns only, in order: a long listing does not carry a slot
    // for every column it left out.
    bool compact = false;
};

enum class UpdateKind
{
    Modify,
    Insert,
    Delete
};

// One pending change as handed to a provider's update handler. For a modification the new
// value of a column the user did not touch is null and isAssigned() is false.
class DeltaRecord
{
public:
    UpdateKind kind = UpdateKind::Modify;

    int fieldCount() const { return int(fields.size()); }
    const FieldDef& field(int i) const { return fields[i]; }
    int fieldIndex(const QString& name) const;
    QVariant oldValue(int i) const;
    QVariant newValue(int i) const;
    bool isAssigned(int i) const;
    QVariant oldValue(const QString& name) const;
    QVariant newValue(const QString& name) const;

    QVector<FieldDef> fields;
    QVector<QVariant> oldValues;
    QVector<QVariant> newValues;
    QVector<bool> assigned;
    // Reads an on-demand blob's stored bytes when the change needs them.
    std::function<QVariant(int col)> loadOld;
    QVector<bool> oldLoaded;
};

class ClientDataSet : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    void setProvider(DataSetProvider* provider);
    DataSetProvider* provider() const { return m_provider; }
    QString commandText() const { return m_commandText; }
    void setCommandText(const QString& sql) { m_commandText = sql; }
    // Values bound in order to the statement's "?" placeholders.
    QVariantList params() const { return m_params; }
    void setParams(const QVariantList& params) { m_params = params; }

    // Fills the table from the provider with the statement text; throws DbError.
    void open();
    // Fills the table from rows in memory (a dataset that no statement feeds).
    void openWith(const ResultTable& table);
    // Adds rows read later to the end of an open table (a listing that arrives in pages), as
    // stored rows; the table's columns must be those it was opened with.
    void appendRows(const QVector<QVector<QVariant>>& rows);
    // A listing that arrives in pages: request asks for the next page, which comes through
    // appendRows. Grids ask for it as they scroll to the end. Cleared by close.
    void setMoreRows(std::function<void()> request) { m_moreRows = std::move(request); }
    bool canFetchMore() const { return isActive() && bool(m_moreRows); }
    void fetchMore()
    {
        if (canFetchMore())
            m_moreRows();
    }
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Posts the row being edited or inserted, if any.
    void checkBrowseMode()
    {
        if (isEditing())
            post();
    }

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& field(int i) const { return m_fields[i]; }
    // Case-insensitive; -1 when there is none.
    int fieldIndex(const QString& name) const;
    void setFieldRequired(const QString& name, bool required);
    void setFieldReadOnly(const QString& name, bool readOnly);
    // Declared before or after open; kept across reopening.
    void addLookupField(const QString& name, const QString& keyField, ClientDataSet* lookup,
                        const QString& lookupKeyField, const QString& lookupResultField);

    // Rows visible through the filter, in order; the cursor indexes these.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_cursor; }
    bool setRecNo(int row);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool locate(const QString& fieldName, const QVariant& value);

    // Current row. Reading a lookup column computes it; an on-demand blob is read by key.
    QVariant value(const QString& fieldName) const;
    QVariant value(int col) const;
    QVariant value(int row, int col) const;
    bool isNull(const QString& fieldName) const { return value(fieldName).isNull(); }
    // Reads on-demand columns of several rows at once (one statement where the provider can);
    // rows that hold them already keep what they have.
    void loadOnDemand(const QList<int>& cols, const QList<int>& rows);
    void loadOnDemand(int col, const QList<int>& rows) { loadOnDemand(QList<int>{col}, rows); }
    // An unchanged row forgets the columns' values; the next read fetches them again.
    void releaseOnDemand(const QList<int>& cols, int row);
    void releaseOnDemand(int col, int row) { releaseOnDemand(QList<int>{col}, row); }
    // Needs Edit or Insert state.
    void setValue(const QString& fieldName, const QVariant& v);
    void setValue(int col, const QVariant& v);

    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void deleteRecord();

    // Shows only rows whose fieldName equals value; an invalid value clears the filter.
    // Data-aware controls editing an empty dataset start a new row instead of refusing.
    void setAppendOnFirstEdit(bool on) { m_appendOnFirstEdit = on; }
    bool appendsOnFirstEdit() const { return m_appendOnFirstEdit; }

    void setFilter(const QString& fieldName, const QVariant& value);
    void clearFilter();
    bool isFiltered() const { return m_filterCol >= 0; }

    // Change log.
    int changeCount() const;
    QVector<DeltaRecord> delta() const;
    // Hands every pending change to the provider, in the order they were first made. With
    // maxErrors 0 the first failure stops it and is rethrown; every change stays pending.
    // Returns the number of failed changes.
    int applyUpdates(int maxErrors);
    // Pending changes become the stored state.
    void mergeChangeLog();
    // Pending changes are dropped and the rows return to their stored state.
    void cancelUpdates();

    // Hooks in the manner of dataset events.
    std::function<void(ClientDataSet&)> onNewRecord;
    std::function<void(ClientDataSet&)> onBeforePost;
    std::function<void(ClientDataSet&)> onAfterScroll;

Q_SIGNALS:
    // Opened, closed, refiltered or reverted: rows and columns may all differ.
    void reset();
    void rowChanged(int row);
    void rowInserted(int row);
    // Rows first..last (visible numbering) were added by appendRows.
    void rowsAppended(int first, int last);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged(ClientDataSet::State state);

private:
    struct Row;
    void loadTable(ResultTable table);
    // A row as read: dataCount columns from src, on-demand blobs left to be read.
    std::unique_ptr<Row> storedRow(QVector<QVariant> src, int dataCount, quint64 order) const;
    int storeIndex(int visibleRow) const;
    void rebuildVisible();
    void moveTo(int row);
    void beginNewRow(bool atEnd);
    QVariant cell(const Row& row, int col) const;
    // A row as stored, whether it holds every column or only the listed ones.
    const QVariant& stored(const Row& row, int col) const;
    const QVariant& storedOriginal(const Row& row, int col) const;
    bool isLoaded(const Row& row, int col) const;
    // Gives a row of listed columns a slot for every column, before it is read into or changed;
    // compact makes it small again once it holds nothing more than the listing.
    void expand(Row& row) const;
    void compact(Row& row) const;
    QVariant lookupValue(const Row& row, int col) const;
    void checkEditing() const;
    void setState(State s);
    void lookupReset();

    QPointer<DataSetProvider> m_provider;
    QString m_commandText;
    QVariantList m_params;
    State m_state = State::Inactive;
    QVector<FieldDef> m_fields;
    QVector<int> m_listed;       // per column its slot in a compact row, -1 if not listed; or empty
    QVector<FieldDef> m_lookups; // declared lookup columns, re-added on every open
    std::vector<std::unique_ptr<Row>> m_rows;    // stored rows, in order
    std::vector<std::unique_ptr<Row>> m_deleted; // deleted rows awaiting apply
    QVector<int> m_visible;                      // indexes into m_rows
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_filterCol = -1;
    QVariant m_filterValue;
    std::unique_ptr<Row> m_editBuffer; // copy of the row being edited, for cancel
    int m_editRow = -1;                // store index of the row in Edit/Insert
    quint64 m_seq = 0;                 // order of first change
    bool m_appendOnFirstEdit = false;
    std::function<void()> m_moreRows;
};

// Connects a client dataset to the database: runs its statement through the data module and
// hands each pending change to the update handler of the window that owns it.
class DataSetProvider : public QObject
{
    Q_OBJECT
public:
    using UpdateHandler = std::function<void(ClientDataSet& source, const DeltaRecord& delta,
                                             UpdateKind kind, bool& applied)>;

    // data: the module the statements run through.
    explicit DataSetProvider(TdmData& data, QObject* parent = nullptr);

    void setBeforeUpdateRecord(UpdateHandler handler) { m_handler = std::move(handler); }
    // The usual handler: each kind of change runs its statement through the data module's
    // updateData; a kind without a statement is dropped, and every change counts as applied.
    void setUpdateStatements(const QString& modify, const QString& insert, const QString& remove);
    // The listing leaves columns out: those named, or every binary blob when none are named;
    // each is read from table by keyField when a row's value is first read.
    void setColumnsOnDemand(const QString& table, const QString& keyField,
                            const QStringList& columns = {});
    bool columnsOnDemand() const { return !m_blobTable.isEmpty(); }

    ResultTable fetch(const QString& sql, const QVariantList& params);
    QVariant fetchBlob(const QString& fieldName, const QVariant& key);
    // The columns for each key, in the keys' order; nulls for a key no row has any more.
    QVector<QVector<QVariant>> fetchColumns(const QStringList& fieldNames,
                                            const QVariantList& keys);
    QString keyField() const { return m_keyField; }
    // Runs the handler for one change; a change the handler does not mark applied fails.
    void applyChange(ClientDataSet& source, const DeltaRecord& delta);

private:
    TdmData& m_data;
    UpdateHandler m_handler;
    QString m_blobTable;
    QString m_keyField;
    QStringList m_blobColumns;
};

// A window's dataset and its provider over data, both owned by owner and named as the window
// names them.
ClientDataSet* newDataSet(QObject* owner, TdmData& data, const QString& name,
                          DataSetProvider*& provider, const QString& providerName);
