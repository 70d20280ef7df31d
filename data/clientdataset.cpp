/*
 * An in-memory table with a cursor and a change log, edited the way data-aware forms expect and
 * saved through a DataSetProvider. Rows live in m_rows; m_visible lists the store indexes an
 * optional one-column filter lets through, and every public row number indexes it. A row is
 * compact (only the listed columns) or full, and on-demand columns are read by key when first
 * used. Editing goes edit, append or insert, then setValue, then post or cancel; posting stamps a
 * sequence number, and delta() hands posted changes to applyUpdates() in that order.
 */
#include "clientdataset.h"

#include "texts.h"

#include "dberror.h"
#include "dmdata.h"
#include "fieldvalue.h"

#include <QDate>
#include <algorithm>
#include <numeric>

bool isBlobType(FieldType t)
{
    return t == FieldType::Blob;
}

namespace {

// Values are kept in one representation per field type, so that comparing a stored value with
// an edited one means the same thing everywhere.
QVariant normalize(const FieldDef& f, const QVariant& v)
{
    bool ok = false;
    const QVariant value = fieldValueFromInput(f, v, &ok);
    // An input the field's type cannot take throws here, so setValue, locate and setFilter reject
    // it alike.
    if (!ok)
        throw DbError(
            QStringLiteral("'%1' is not a valid value for field %2").arg(v.toString(), f.name));
    // Caught here rather than by the engine at the next save, which would fail the whole save.
    if (f.type == FieldType::String && f.size > 0 && value.toString().size() > f.size)
        throw DbError(text("data.clientdataset.tooLong").arg(f.name).arg(f.size));
    return value;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return sameFieldValue(a, b);
}

} // namespace

// status and seq make up the change log: an insert gets its seq when posted, a modification at its
// first changing post, a deletion when removed unless it already had one.
struct ClientDataSet::Row
{
    enum Status
    {
        Unchanged,
        Modified,
        Inserted
    };
    QVector<QVariant> values;
    QVector<QVariant> original;
    QVector<bool> loaded; // false for an on-demand column not read yet; empty while compact
    Status status = Unchanged;
    bool full = true;  // else values (and original, the same) hold the listed columns only
    quint64 seq = 0;   // order of first change, 0 while unchanged
    quint64 order = 0; // position in the stored order, for reverting
};

// ---------------------------------------------------------------------------------------------

int DeltaRecord::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant DeltaRecord::oldValue(int i) const
{
    // A column not read when the record was built is fetched through loadOld on every call, so an
    // unread blob costs a query only if the update asks for it.
    if (i < oldLoaded.size() && !oldLoaded[i] && loadOld)
        return loadOld(i);
    return oldValues.value(i);
}

QVariant DeltaRecord::newValue(int i) const
{
    return newValues.value(i);
}

bool DeltaRecord::isAssigned(int i) const
{
    return assigned.value(i);
}

QVariant DeltaRecord::oldValue(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? QVariant() : oldValue(i);
}

QVariant DeltaRecord::newValue(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? QVariant() : newValue(i);
}

// ---------------------------------------------------------------------------------------------

ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent) {}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::setProvider(DataSetProvider* provider)
{
    m_provider = provider;
}

void ClientDataSet::open()
{
    // Reopening drops the store and the change log, unapplied changes included.
    if (!m_provider)
        throw DbError(QStringLiteral("Dataset %1 has no provider").arg(objectName()));
    if (isActive())
        close();
    loadTable(m_provider->fetch(m_commandText, m_params));
}

void ClientDataSet::openWith(const ResultTable& table)
{
    if (isActive())
        close();
    loadTable(table);
}

// Adds further fetched rows after the present ones, leaving edits and the change log alone; their
// order values follow the highest stored one, so cancelUpdates() keeps them last. Inserted rows
// carry the largest quint64 and are left out of that search.
void ClientDataSet::appendRows(const QVector<QVector<QVariant>>& rows)
{
    if (!isActive())
        throw DbError(QStringLiteral("Dataset %1 is not open").arg(objectName()));
    if (rows.isEmpty())
        return;
    const int firstVisible = recordCount();
    quint64 order = 0;
    for (const auto& r : m_rows)
        if (r->order != std::numeric_limits<quint64>::max())
            order = std::max(order, r->order);
    const int dataCount = int(m_fields.size() - m_lookups.size());
    // Further rows of a listing come in the listing's shape.
    for (const QVector<QVariant>& src : rows)
        m_rows.push_back(storedRow(src, dataCount, ++order));
    // The filter applies to the new rows too, so fewer may become visible than were added.
    rebuildVisible();
    if (recordCount() > firstVisible) {
        emit rowsAppended(firstVisible, recordCount() - 1);
        // A dataset with no current record takes the first visible row as current.
        if (m_cursor < 0) {
            moveTo(0);
            m_bof = true;
            m_eof = false;
        }
    }
}

// In compact mode the source row holds just the listed columns and is kept as it is; otherwise it
// is widened to every field, lookup cells are emptied and on-demand ones marked unread. Example:
// two data fields, the second on demand, plus one lookup: src {1, x} becomes values {1, null,
// null} with loaded {true, false, true}.
std::unique_ptr<ClientDataSet::Row> ClientDataSet::storedRow(QVector<QVariant> src, int dataCount,
                                                             quint64 order) const
{
    // The values move over, so a long listing is never held twice.
    auto row = std::make_unique<Row>();
    row->order = order;
    if (!m_listed.isEmpty()) {
        row->values = std::move(src);
        row->original = row->values;
        row->full = false;
        return row;
    }
    row->values = std::move(src);
    row->values.resize(m_fields.size());
    row->loaded.fill(true, m_fields.size());
    for (int c = 0; c < m_fields.size(); ++c) {
        if (c >= dataCount) {
            row->values[c] = QVariant(); // lookups are worked out, not read
        } else if (m_fields[c].onDemand) {
            row->loaded[c] = false;
            row->values[c] = QVariant();
        }
    }
    row->original = row->values;
    return row;
}

void ClientDataSet::loadTable(ResultTable table)
{
    // Lookup fields are appended after the data fields, so a data column has the same index in the
    // table and in the rows.
    m_fields = table.fields;
    const int dataCount = int(m_fields.size());
    for (const FieldDef& l : m_lookups)
        m_fields.append(l);
    m_listed.clear();
    // m_listed maps each field to its slot in a compact row, or -1 for columns compact rows lack.
    // Example: id, photo on demand, name, a lookup: slots 0, -1, 1, -1.
    if (table.compact) {
        int slot = 0;
        for (const FieldDef& f : std::as_const(m_fields))
            m_listed.append(f.onDemand || f.isLookup ? -1 : slot++);
    }
    m_rows.clear();
    m_deleted.clear();
    m_rows.reserve(table.rows.size());
    quint64 order = 0;
    for (QVector<QVariant>& src : table.rows)
        m_rows.push_back(storedRow(std::move(src), dataCount, ++order));
    m_seq = 0;
    m_editBuffer.reset();
    m_editRow = -1;
    // The filter survives a reopen by field name; a name no longer present drops it.
    m_filterCol = m_filterCol >= 0 ? fieldIndex(m_fields.value(m_filterCol).name) : -1;
    rebuildVisible();
    m_cursor = m_visible.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
    setState(State::Browse);
    emit reset();
    emit currentChanged(m_cursor);
}

void ClientDataSet::close()
{
    // The lookup definitions and the filter are kept for the next open.
    if (!isActive())
        return;
    m_rows.clear();
    m_deleted.clear();
    m_visible.clear();
    m_fields.clear();
    m_moreRows = nullptr;
    m_editBuffer.reset();
    m_editRow = -1;
    m_cursor = -1;
    m_bof = m_eof = true;
    setState(State::Inactive);
    emit reset();
    emit currentChanged(-1);
}

int ClientDataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ClientDataSet::setFieldRequired(const QString& name, bool required)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    // Only the live definition changes; the next open takes the table's definitions again.
    m_fields[i].required = required;
}

void ClientDataSet::setFieldReadOnly(const QString& name, bool readOnly)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    m_fields[i].readOnly = readOnly;
}

// Can run while open: the field is appended, gets -1 in m_listed, and full rows grow an empty
// cell; compact rows need nothing because stored() yields null for an unlisted column.
void ClientDataSet::addLookupField(const QString& name, const QString& keyField,
                                   ClientDataSet* lookup, const QString& lookupKeyField,
                                   const QString& lookupResultField)
{
    FieldDef f;
    f.name = name;
    f.type = FieldType::String;
    f.readOnly = true;
    f.isLookup = true;
    f.lookupDataSet = lookup;
    f.keyField = keyField;
    f.lookupKeyField = lookupKeyField;
    f.lookupResultField = lookupResultField;
    m_lookups.append(f);
    if (isActive()) {
        m_fields.append(f);
        if (!m_listed.isEmpty())
            m_listed.append(-1);
        for (auto& row : m_rows) {
            if (!row->full)
                continue;
            row->values.append(QVariant());
            row->original.append(QVariant());
            row->loaded.append(true);
        }
        emit reset();
    }
    // UniqueConnection keeps several lookup columns on one dictionary from resetting this dataset
    // more than once per dictionary reset.
    if (lookup) {
        // A changed dictionary changes what the column shows.
        connect(lookup, &ClientDataSet::reset, this, &ClientDataSet::lookupReset,
                Qt::UniqueConnection);
    }
}

void ClientDataSet::lookupReset()
{
    // Lookup values are worked out on each read, so a reset is enough for views to redraw them.
    if (isActive())
        emit reset();
}

int ClientDataSet::recordCount() const
{
    return int(m_visible.size());
}

int ClientDataSet::storeIndex(int visibleRow) const
{
    return visibleRow >= 0 && visibleRow < m_visible.size() ? m_visible[visibleRow] : -1;
}

void ClientDataSet::rebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        // The row being inserted stays visible even when the filter rejects it, so it can be
        // finished; post() decides afterwards.
        const bool editing = i == m_editRow && m_state == State::Insert;
        // stored() is read rather than cell(), so an unread on-demand cell counts as null;
        // setFilter reads the column first.
        if (m_filterCol < 0 || editing || sameValue(stored(*m_rows[i], m_filterCol), m_filterValue))
            m_visible.append(i);
    }
}

bool ClientDataSet::setRecNo(int row)
{
    if (row < 0 || row >= recordCount())
        return false;
    moveTo(row);
    return true;
}

// In Edit or Insert, leaving the row posts it first; because the post refilters, the target is
// found again by its store index, and if it vanished the cursor stays near its old place. A
// failing post throws before the cursor moves.
void ClientDataSet::moveTo(int row)
{
    if (!isActive())
        return;
    if (m_state == State::Edit || m_state == State::Insert) {
        if (row == m_cursor)
            return;
        // Leaving a row being edited stores it, as data-aware controls expect.
        const int target = m_visible.value(row, -1);
        post();
        row = target < 0 ? -1 : int(m_visible.indexOf(target));
        if (row < 0)
            row = std::min(m_cursor, recordCount() - 1);
    }
    const int old = m_cursor;
    m_cursor = row;
    if (old != m_cursor) {
        emit currentChanged(m_cursor);
        if (onAfterScroll)
            onAfterScroll(*this);
    }
}

void ClientDataSet::first()
{
    if (recordCount() > 0)
        moveTo(0);
    // first() and last() set both flags; on an empty dataset both end true.
    m_bof = true;
    m_eof = recordCount() == 0;
}

void ClientDataSet::last()
{
    if (recordCount() > 0)
        moveTo(recordCount() - 1);
    m_eof = true;
    m_bof = recordCount() == 0;
}

void ClientDataSet::next()
{
    if (m_cursor + 1 < recordCount()) {
        moveTo(m_cursor + 1);
        m_bof = false;
        m_eof = false;
    } else {
        // Past the last row the cursor stays put and only m_eof is raised, which ends a loop over
        // next().
        m_eof = true;
    }
}

void ClientDataSet::prior()
{
    if (m_cursor > 0) {
        moveTo(m_cursor - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool ClientDataSet::locate(const QString& fieldName, const QVariant& value)
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName));
    // The wanted value is normalized like a stored one, so it compares in the stored
    // representation; a lookup column compares against its shown values as given.
    const QVariant wanted = m_fields[col].isLookup ? value : normalize(m_fields[col], value);
    for (int r = 0; r < recordCount(); ++r) {
        if (sameValue(this->value(r, col), wanted)) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

QVariant ClientDataSet::value(const QString& fieldName) const
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName));
    return value(col);
}

QVariant ClientDataSet::value(int col) const
{
    return value(m_cursor, col);
}

QVariant ClientDataSet::value(int row, int col) const
{
    const int s = storeIndex(row);
    // An out-of-range row or column gives an invalid QVariant, while the name-based overloads
    // throw for an unknown field.
    if (s < 0 || col < 0 || col >= m_fields.size())
        return QVariant();
    return cell(*m_rows[s], col);
}

// This const method may fill an unread on-demand cell: the row is expanded and the value fetched
// by its original key, becoming both current and original so it is not taken for a change.
QVariant ClientDataSet::cell(const Row& row, int col) const
{
    const FieldDef& f = m_fields[col];
    if (f.isLookup)
        return lookupValue(row, col);
    if (!isLoaded(row, col)) {
        // Read the stored value by key the first time the column is read.
        Row& r = const_cast<Row&>(row);
        expand(r);
        // With no provider or key field the cell reads null and is then kept as loaded.
        const int key = fieldIndex(m_provider ? m_provider->keyField() : QString());
        const QVariant v =
            m_provider && key >= 0 ? m_provider->fetchBlob(f.name, r.original[key]) : QVariant();
        r.values[col] = v;
        r.original[col] = v;
        r.loaded[col] = true;
    }
    return stored(row, col);
}

const QVariant& ClientDataSet::stored(const Row& row, int col) const
{
    // The method returns a reference, hence the static empty value for a column a compact row does
    // not hold.
    static const QVariant none;
    if (row.full)
        return row.values[col];
    const int slot = m_listed.value(col, -1);
    return slot >= 0 ? row.values[slot] : none;
}

const QVariant& ClientDataSet::storedOriginal(const Row& row, int col) const
{
    return row.full ? row.original[col] : stored(row, col);
}

bool ClientDataSet::isLoaded(const Row& row, int col) const
{
    // A compact row holds every listed column and no on-demand one.
    return row.full ? row.loaded[col] : !m_fields[col].onDemand;
}

// Widens a compact row to one cell per field, copying listed columns and marking on-demand ones
// unread; lookup cells stay null and loaded.
void ClientDataSet::expand(Row& row) const
{
    if (row.full)
        return;
    QVector<QVariant> values(m_fields.size());
    QVector<bool> loaded(m_fields.size(), true);
    for (int c = 0; c < m_fields.size(); ++c) {
        const int slot = m_listed.value(c, -1);
        if (slot >= 0)
            values[c] = row.values[slot];
        else if (m_fields[c].onDemand)
            loaded[c] = false;
    }
    // A compact row is always unchanged: what it holds is what was read.
    row.values = values;
    row.original = std::move(values);
    row.loaded = std::move(loaded);
    row.full = true;
}

// Shrinks only an unchanged full row of a compactly fetched table that holds no on-demand data;
// any other row keeps its full form.
void ClientDataSet::compact(Row& row) const
{
    if (!row.full || m_listed.isEmpty() || row.status != Row::Unchanged)
        return;
    for (int c = 0; c < m_fields.size(); ++c) {
        if (m_fields[c].onDemand && row.loaded[c])
            return;
    }
    QVector<QVariant> values;
    for (int c = 0; c < m_fields.size(); ++c) {
        if (m_listed[c] >= 0)
            values.append(row.values[c]);
    }
    row.values = values;
    row.original = std::move(values);
    row.loaded = QVector<bool>();
    row.full = false;
}

// Reads several on-demand columns for several visible rows in one provider call. Rows already
// holding every wanted column are skipped, so row i of the answer belongs to wanted[i]; cells
// missing from the answer are stored as null.
void ClientDataSet::loadOnDemand(const QList<int>& cols, const QList<int>& rows)
{
    if (!m_provider)
        return;
    const int key = fieldIndex(m_provider->keyField());
    if (key < 0)
        return;
    QList<int> wantedCols;
    QStringList names;
    for (int col : cols) {
        if (col >= 0 && col < m_fields.size() && m_fields[col].onDemand &&
            !wantedCols.contains(col)) {
            wantedCols << col;
            names << m_fields[col].name;
        }
    }
    if (wantedCols.isEmpty())
        return;
    QVector<Row*> wanted;
    QVariantList keys;
    for (int visible : rows) {
        const int s = storeIndex(visible);
        if (s < 0)
            continue;
        Row& r = *m_rows[s];
        const bool missing = std::any_of(wantedCols.begin(), wantedCols.end(),
                                         [&](int col) { return !isLoaded(r, col); });
        if (!missing)
            continue;
        wanted << &r;
        // The original key is sent, so a row whose key was edited is still found.
        keys << storedOriginal(r, key);
    }
    if (keys.isEmpty())
        return;
    const QVector<QVector<QVariant>> values = m_provider->fetchColumns(names, keys);
    for (int i = 0; i < wanted.size(); ++i) {
        Row& r = *wanted[i];
        expand(r);
        for (int j = 0; j < wantedCols.size(); ++j) {
            const int col = wantedCols[j];
            // A cell already read keeps its value, which may be an unposted edit.
            if (r.loaded[col])
                continue;
            const QVariant v = values.value(i).value(j);
            r.values[col] = v;
            r.original[col] = v;
            r.loaded[col] = true;
        }
    }
}

// Frees the on-demand values of one unchanged row other than the edited one, then tries to make it
// compact again; a changed row keeps its data for the change log.
void ClientDataSet::releaseOnDemand(const QList<int>& cols, int row)
{
    const int s = storeIndex(row);
    if (s < 0 || s == m_editRow)
        return;
    Row& r = *m_rows[s];
    if (!r.full || r.status != Row::Unchanged)
        return;
    for (int col : cols) {
        if (col < 0 || col >= m_fields.size() || !m_fields[col].onDemand || !r.loaded[col])
            continue;
        r.values[col] = QVariant();
        r.original[col] = QVariant();
        r.loaded[col] = false;
    }
    compact(r);
}

// Searches the lookup dataset's visible rows in turn, comparing keys as strings, so an integer 3
// matches a text "3". A missing or closed lookup, a null key or an unknown field gives null.
QVariant ClientDataSet::lookupValue(const Row& row, int col) const
{
    const FieldDef& f = m_fields[col];
    const ClientDataSet* l = f.lookupDataSet.data();
    const int keyCol = fieldIndex(f.keyField);
    if (!l || keyCol < 0 || !l->isActive())
        return QVariant();
    const QVariant key = stored(row, keyCol);
    if (key.isNull())
        return QVariant();
    const int lk = l->fieldIndex(f.lookupKeyField);
    const int lr = l->fieldIndex(f.lookupResultField);
    if (lk < 0 || lr < 0)
        return QVariant();
    for (int r = 0; r < l->recordCount(); ++r) {
        const QVariant k = l->value(r, lk);
        if (!k.isNull() && k.toString() == key.toString())
            return l->value(r, lr);
    }
    return QVariant();
}

void ClientDataSet::checkEditing() const
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Dataset %1 is not in edit or insert mode").arg(objectName()));
}

void ClientDataSet::setValue(const QString& fieldName, const QVariant& v)
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName));
    setValue(col, v);
}

// Writes into the edit row in place; edit() kept a copy in m_editBuffer for cancel(). The value is
// normalized first, so a bad or too long value throws before anything changes, and an equal value
// emits nothing.
void ClientDataSet::setValue(int col, const QVariant& v)
{
    checkEditing();
    if (col < 0 || col >= m_fields.size())
        throw DbError(QStringLiteral("No field %1").arg(col));
    const FieldDef& f = m_fields[col];
    if (f.isLookup)
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    Row& row = *m_rows[m_editRow];
    const QVariant nv = normalize(f, v);
    if (!row.loaded[col])
        cell(row, col); // the stored bytes are needed to tell a change from none
    if (sameValue(row.values[col], nv))
        return;
    row.values[col] = nv;
    // The visible row is sent so that bindings on this record redraw.
    emit rowChanged(m_cursor);
}

void ClientDataSet::edit()
{
    // Does nothing while already editing.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_state == State::Inactive)
        throw DbError(QStringLiteral("Dataset %1 is not open").arg(objectName()));
    if (m_cursor < 0)
        throw DbError(QStringLiteral("Dataset %1 has no current record").arg(objectName()));
    m_editRow = m_visible[m_cursor];
    // The row is expanded before the copy, so the buffer that cancel() restores is in the same
    // full form as the edited row.
    expand(*m_rows[m_editRow]);
    m_editBuffer = std::make_unique<Row>(*m_rows[m_editRow]);
    setState(State::Edit);
}

void ClientDataSet::append()
{
    beginNewRow(true);
}

void ClientDataSet::insert()
{
    beginNewRow(false);
}

// A pending edit is posted first, and a failing post throws before the new row exists. insert()
// places the row before the current one in store and view; append(), or an empty view, places it
// at the end.
void ClientDataSet::beginNewRow(bool atEnd)
{
    if (m_state == State::Inactive)
        throw DbError(QStringLiteral("Dataset %1 is not open").arg(objectName()));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    auto row = std::make_unique<Row>();
    row->values.resize(m_fields.size());
    row->original.resize(m_fields.size());
    row->loaded.fill(true, m_fields.size());
    row->status = Row::Inserted;
    int storeAt = int(m_rows.size());
    int visibleAt = recordCount();
    if (!atEnd && m_cursor >= 0) {
        storeAt = m_visible[m_cursor];
        visibleAt = m_cursor;
    }
    // Orders between neighbours are not needed: reverting drops inserted rows.
    row->order = std::numeric_limits<quint64>::max();
    m_rows.insert(m_rows.begin() + storeAt, std::move(row));
    m_editRow = storeAt;
    m_editBuffer.reset();
    // Set directly, so stateChanged is emitted after rowInserted and listeners find the new row in
    // place.
    m_state = State::Insert;
    rebuildVisible();
    m_cursor = visibleAt;
    m_bof = m_eof = false;
    emit rowInserted(visibleAt);
    emit stateChanged(m_state);
    emit currentChanged(m_cursor);
    if (onNewRecord)
        onNewRecord(*this);
}

void ClientDataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // onBeforePost runs before the required check, so it can fill required fields.
    if (onBeforePost)
        onBeforePost(*this);
    Row& row = *m_rows[m_editRow];
    for (int c = 0; c < m_fields.size(); ++c) {
        const FieldDef& f = m_fields[c];
        // Only loaded cells are checked; an unread on-demand cell still holds its stored value.
        if (f.required && !f.isLookup && row.loaded[c] && row.values[c].isNull())
            throw DbError(QStringLiteral("Field '%1' must have a value").arg(f.name));
    }
    // An insert gets its seq on this post; later edits of that row leave it Inserted with the same
    // seq, and a modified row keeps the seq of its first change.
    if (m_state == State::Insert) {
        row.seq = ++m_seq;
    } else if (row.status == Row::Unchanged) {
        bool changed = false;
        for (int c = 0; c < m_fields.size() && !changed; ++c)
            changed = !m_fields[c].isLookup && row.loaded[c] &&
                      !sameValue(row.values[c], row.original[c]);
        // A post that changed nothing leaves the row Unchanged and out of the log.
        if (changed) {
            row.status = Row::Modified;
            row.seq = ++m_seq;
        }
    }
    const int stored = m_editRow;
    m_editRow = -1;
    m_editBuffer.reset();
    setState(State::Browse);
    const int before = m_cursor;
    rebuildVisible();
    const int now = int(m_visible.indexOf(stored));
    if (now < 0) {
        // The filter no longer shows the row.
        m_cursor = std::min(before, recordCount() - 1);
        emit reset();
        emit currentChanged(m_cursor);
    } else {
        m_cursor = now;
        emit rowChanged(m_cursor);
    }
}

void ClientDataSet::cancel()
{
    // Edit restores the copy edit() took; Insert removes the new row.
    if (m_state == State::Edit) {
        *m_rows[m_editRow] = *m_editBuffer;
        m_editBuffer.reset();
        m_editRow = -1;
        setState(State::Browse);
        emit rowChanged(m_cursor);
    } else if (m_state == State::Insert) {
        m_rows.erase(m_rows.begin() + m_editRow);
        m_editRow = -1;
        m_state = State::Browse; // listeners hear of it once the rows are settled
        const int removed = m_cursor;
        rebuildVisible();
        m_cursor = std::min(removed, recordCount() - 1);
        m_eof = m_bof = recordCount() == 0;
        emit rowRemoved(removed);
        emit stateChanged(m_state);
        emit currentChanged(m_cursor);
    }
}

// Deleting the row being inserted cancels it. A deleted row inserted and posted in this session
// vanishes without a trace; any other is kept in m_deleted, in full form, with its original values
// for the delete.
void ClientDataSet::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_cursor < 0)
        throw DbError(QStringLiteral("Dataset %1 has no current record").arg(objectName()));
    const int s = m_visible[m_cursor];
    expand(*m_rows[s]); // its change describes every column
    std::unique_ptr<Row> row = std::move(m_rows[s]);
    m_rows.erase(m_rows.begin() + s);
    if (row->status != Row::Inserted) {
        // A modified row keeps its earlier seq, so its deletion takes the place of its first
        // change.
        if (row->seq == 0)
            row->seq = ++m_seq;
        m_deleted.push_back(std::move(row));
    }
    const int removed = m_cursor;
    rebuildVisible();
    emit rowRemoved(removed);
    m_cursor = std::min(removed, recordCount() - 1);
    m_eof = m_bof = recordCount() == 0;
    emit currentChanged(m_cursor);
}

// Filters on one column and one value; an invalid value clears the filter, and the first match
// becomes current.
void ClientDataSet::setFilter(const QString& fieldName, const QVariant& value)
{
    if (!value.isValid()) {
        clearFilter();
        return;
    }
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName));
    if (m_fields[col].onDemand) {
        // The filter compares what the rows hold.
        clearFilter();
        QList<int> all(recordCount());
        std::iota(all.begin(), all.end(), 0);
        loadOnDemand(col, all);
    }
    m_filterCol = col;
    m_filterValue = normalize(m_fields[col], value);
    rebuildVisible();
    m_cursor = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
    emit reset();
    emit currentChanged(m_cursor);
}

void ClientDataSet::clearFilter()
{
    if (m_filterCol < 0)
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const int current = storeIndex(m_cursor);
    m_filterCol = -1;
    m_filterValue = QVariant();
    rebuildVisible();
    // With no filter the visible list is every store index in order, so the store index taken
    // before is also the new visible position.
    m_cursor = current >= 0 ? current : (recordCount() > 0 ? 0 : -1);
    emit reset();
    emit currentChanged(m_cursor);
}

// Rows still being inserted count as well, though delta() leaves them out until posted.
int ClientDataSet::changeCount() const
{
    int n = int(m_deleted.size());
    for (const auto& row : m_rows)
        n += row->status != Row::Unchanged ? 1 : 0;
    return n;
}

// Builds one DeltaRecord per change in seq order over the data fields only; lookups are always
// last, so column c of a record is column c of the dataset. Inserts assign every field,
// modifications only changed loaded ones, deletions none; old values of unread columns come later
// through loadOld.
QVector<DeltaRecord> ClientDataSet::delta() const
{
    struct Change
    {
        const Row* row;
        UpdateKind kind;
    };
    std::vector<Change> changes;
    for (const auto& row : m_rows) {
        // A row still being inserted or edited is not a change until it is posted.
        if (row->status == Row::Inserted && row->seq > 0)
            changes.push_back({row.get(), UpdateKind::Insert});
        else if (row->status == Row::Modified)
            changes.push_back({row.get(), UpdateKind::Modify});
    }
    for (const auto& row : m_deleted)
        changes.push_back({row.get(), UpdateKind::Delete});
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.row->seq < b.row->seq; });

    QVector<FieldDef> dataFields;
    for (const FieldDef& f : m_fields) {
        if (!f.isLookup)
            dataFields.append(f);
    }
    const int n = int(dataFields.size());
    const int key = fieldIndex(m_provider ? m_provider->keyField() : QString());

    QVector<DeltaRecord> out;
    out.reserve(int(changes.size()));
    for (const Change& ch : changes) {
        // While a row is edited its values in the store are the edited ones; the change log
        // describes posted values only.
        const Row& row =
            (ch.row == (m_editRow >= 0 ? m_rows[m_editRow].get() : nullptr) && m_editBuffer)
                ? *m_editBuffer
                : *ch.row;
        DeltaRecord d;
        d.kind = ch.kind;
        d.fields = dataFields;
        d.oldValues.resize(n);
        d.newValues.resize(n);
        d.assigned.fill(false, n);
        d.oldLoaded.fill(true, n);
        int c = 0;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].isLookup)
                continue;
            if (ch.kind == UpdateKind::Insert) {
                d.newValues[c] = row.values[i];
                d.assigned[c] = true;
            } else {
                d.oldValues[c] = row.original[i];
                d.oldLoaded[c] = row.loaded[i]; // else read by key when needed
                if (ch.kind == UpdateKind::Modify && row.loaded[i] &&
                    !sameValue(row.values[i], row.original[i])) {
                    d.newValues[c] = row.values[i];
                    d.assigned[c] = true;
                }
            }
            ++c;
        }
        // The loader holds a QPointer and copies of the key and fields, so it works after the
        // dataset changes and yields null once the provider is gone.
        if (m_provider && key >= 0 && ch.kind != UpdateKind::Insert) {
            QPointer<DataSetProvider> provider = m_provider;
            const QVariant keyValue = row.original[key];
            const QVector<FieldDef> fields = dataFields;
            d.loadOld = [provider, keyValue, fields](int col) -> QVariant {
                return provider ? provider->fetchBlob(fields[col].name, keyValue) : QVariant();
            };
        }
        out.append(d);
    }
    return out;
}

// Applies each change in log order and counts failures; a negative maxErrors never rethrows,
// otherwise the failure that exceeds it is rethrown, so 0 rethrows the first one. The log stays as
// it is; mergeChangeLog() clears it.
int ClientDataSet::applyUpdates(int maxErrors)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const QVector<DeltaRecord> changes = delta();
    if (changes.isEmpty())
        return 0;
    if (!m_provider)
        throw DbError(QStringLiteral("Dataset %1 has no provider").arg(objectName()));
    int errors = 0;
    for (const DeltaRecord& d : changes) {
        try {
            m_provider->applyChange(*this, d);
        } catch (...) {
            ++errors;
            if (maxErrors >= 0 && errors > maxErrors)
                throw;
        }
    }
    return errors;
}

// Takes the current values as stored: deletions are forgotten, every row becomes Unchanged, and
// orders are renumbered to the present sequence so that a later cancelUpdates() reverts to this
// state.
void ClientDataSet::mergeChangeLog()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_deleted.clear();
    quint64 order = 0;
    for (auto& row : m_rows) {
        row->original = row->values;
        row->status = Row::Unchanged;
        row->seq = 0;
        row->order = ++order;
    }
    m_seq = 0;
}

// Inserted rows are dropped, deleted ones return, values revert, and sorting by order puts each
// row back where it was read or last merged.
void ClientDataSet::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    std::vector<std::unique_ptr<Row>> rows;
    for (auto& row : m_rows) {
        if (row->status == Row::Inserted)
            continue;
        row->values = row->original;
        row->status = Row::Unchanged;
        row->seq = 0;
        rows.push_back(std::move(row));
    }
    for (auto& row : m_deleted) {
        row->values = row->original;
        row->status = Row::Unchanged;
        row->seq = 0;
        rows.push_back(std::move(row));
    }
    m_deleted.clear();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->order < b->order; });
    m_rows = std::move(rows);
    m_seq = 0;
    rebuildVisible();
    m_cursor = recordCount() > 0 ? 0 : -1;
    emit reset();
    emit currentChanged(m_cursor);
}

void ClientDataSet::setState(State s)
{
    // Emits only on an actual change.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

// ---------------------------------------------------------------------------------------------

DataSetProvider::DataSetProvider(TdmData& data, QObject* parent) : QObject(parent), m_data(data) {}

void DataSetProvider::setColumnsOnDemand(const QString& table, const QString& keyField,
                                         const QStringList& columns)
{
    // Names the table and key from which on-demand columns are read, one row at a time or in
    // batches.
    m_blobTable = table;
    m_keyField = keyField;
    m_blobColumns = columns;
}

void DataSetProvider::setUpdateStatements(const QString& modify, const QString& insert,
                                          const QString& remove)
{
    // An empty statement for a kind makes that change do nothing while still counting as applied.
    m_handler = [this, modify, insert, remove](ClientDataSet& source, const DeltaRecord& delta,
                                               UpdateKind kind, bool& applied) {
        const QString& sql = kind == UpdateKind::Modify   ? modify
                             : kind == UpdateKind::Insert ? insert
                                                          : remove;
        if (!sql.isEmpty())
            m_data.updateData(source, delta, sql);
        applied = true;
    };
}

ResultTable DataSetProvider::fetch(const QString& sql, const QVariantList& params)
{
    return m_data.selectRows(sql, params, columnsOnDemand(), false, m_blobColumns);
}

QVariant DataSetProvider::fetchBlob(const QString& fieldName, const QVariant& key)
{
    // With no table configured or a null key there is no query and the value is null.
    if (m_blobTable.isEmpty() || key.isNull())
        return QVariant();
    return m_data.selectBlob(m_blobTable, m_keyField, fieldName, key);
}

QVector<QVector<QVariant>> DataSetProvider::fetchColumns(const QStringList& fieldNames,
                                                         const QVariantList& keys)
{
    // Without a table the answer still has the requested shape, all null, so loadOnDemand stores
    // nulls.
    if (m_blobTable.isEmpty())
        return QVector<QVector<QVariant>>(keys.size(), QVector<QVariant>(fieldNames.size()));
    return m_data.selectColumns(m_blobTable, m_keyField, fieldNames, keys);
}

void DataSetProvider::applyChange(ClientDataSet& source, const DeltaRecord& delta)
{
    if (!m_handler)
        throw DbError(QStringLiteral("No update handler for %1").arg(source.objectName()));
    bool applied = false;
    m_handler(source, delta, delta.kind, applied);
    // A handler that leaves applied false makes the change fail, which applyUpdates() counts as an
    // error.
    if (!applied)
        throw DbError(QStringLiteral("A change of %1 was not applied").arg(source.objectName()));
}

ClientDataSet* newDataSet(QObject* owner, TdmData& data, const QString& name,
                          DataSetProvider*& provider, const QString& providerName)
{
    // Both objects are owned by owner; the provider is handed back through the reference for the
    // caller to configure.
    auto* ds = new ClientDataSet(owner);
    ds->setObjectName(name);
    provider = new DataSetProvider(data, owner);
    provider->setObjectName(providerName);
    ds->setProvider(provider);
    return ds;
}
