/*
 * Presents a ClientDataSet as a flat Qt table: each GridColumn is matched by name to a field index
 * cached in m_fieldIndex, and data, setData and flags read or write the dataset through that
 * index. The dataset's row signals become matching model insert, remove and change notifications,
 * with m_rowCount kept as the model's own count. When a signal's row or the dataset's recordCount
 * disagrees with that count, the model falls back to a full reset. Lookup fields' source datasets
 * are watched as well, so their text is redrawn when the source changes.
 */
#include "datasetmodel.h"

#include "dberror.h"
#include "messagebox.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <exception>

namespace {

// Numeric types are right-aligned through TextAlignmentRole; every other type keeps the default
// alignment.
bool isNumericField(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Decimal:
        return true;
    default:
        return false;
    }
}

} // namespace

void reportDataError(const std::exception& e)
{
    // A DbError supplies its own message; any other exception falls back to what(), read as UTF-8.
    const auto* db = dynamic_cast<const DbError*>(&e);
    ShowError(db ? db->message() : QString::fromUtf8(e.what()));
}

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel()
{
    disconnectAll();
}

void DataSetModel::disconnectAll()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    for (const auto& c : std::as_const(m_lookupConnections))
        disconnect(c);
    m_lookupConnections.clear();
}

void DataSetModel::setDataSet(ClientDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // The reset covers the whole swap, so views never see the old columns paired with the new
    // dataset.
    beginResetModel();
    disconnectAll();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections
            << connect(dataSet, &ClientDataSet::reset, this, &DataSetModel::fullReset)
            << connect(dataSet, &ClientDataSet::rowChanged, this, &DataSetModel::onRowChanged)
            << connect(dataSet, &ClientDataSet::rowInserted, this, &DataSetModel::onRowInserted)
            << connect(dataSet, &ClientDataSet::rowRemoved, this, &DataSetModel::onRowRemoved)
            << connect(dataSet, &ClientDataSet::rowsAppended, this, &DataSetModel::onRowsAppended)
            << connect(dataSet, &QObject::destroyed, this, [this]() {
                   // If the dataset is destroyed first, the model empties itself so that no later
                   // call reads the dangling pointer.
                   beginResetModel();
                   m_dataSet = nullptr;
                   disconnectAll();
                   m_rowCount = 0;
                   endResetModel();
               });
    }
    // Fields are resolved before rows are counted, and both happen inside the reset.
    resolveFields();
    m_rowCount = m_dataSet ? m_dataSet->recordCount() : 0;
    endResetModel();
}

void DataSetModel::setColumns(const QVector<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
}

void DataSetModel::addColumn(const GridColumn& column)
{
    // The column is appended at the end, so a single column insertion is announced instead of a
    // reset.
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.append(column);
    resolveFields();
    endInsertColumns();
}

int DataSetModel::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Names match case-insensitively, the first matching column wins, and -1 means no column
        // has that name.
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSetModel::setColumnCaption(int column, const QString& caption)
{
    // An out-of-range column or an unchanged caption emits nothing.
    if (column < 0 || column >= m_columns.size() || m_columns[column].caption == caption)
        return;
    m_columns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int DataSetModel::fieldIndexOf(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_fieldIndex.size())
        return -1;
    // The reference writes through to the cache from a const method, so m_fieldIndex is mutable; a
    // cached -1 or an index past fieldCount is looked up again on each call.
    int& idx = m_fieldIndex[column];
    // A lookup field may be declared after the columns were resolved.
    if (idx < 0 || idx >= m_dataSet->fieldCount())
        idx = m_dataSet->fieldIndex(m_columns[column].fieldName);
    return idx;
}

void DataSetModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Editability changes the flags of every cell, so the whole range is announced; an empty model
    // announces nothing.
    if (m_rowCount > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
}

void DataSetModel::resolveFields()
{
    for (const auto& c : std::as_const(m_lookupConnections))
        disconnect(c);
    m_lookupConnections.clear();
    // fill resizes the cache to one entry per column, all -1, so without a dataset every column
    // stays unresolved.
    m_fieldIndex.fill(-1, m_columns.size());
    if (!m_dataSet)
        return;
    QVector<ClientDataSet*> lookups;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int idx = m_dataSet->fieldIndex(m_columns[i].fieldName);
        m_fieldIndex[i] = idx;
        if (idx < 0)
            continue;
        const FieldDef& f = m_dataSet->field(idx);
        // Each lookup dataset is collected once even when several columns use it, so it gets a
        // single set of connections.
        if (f.isLookup && f.lookupDataSet && !lookups.contains(f.lookupDataSet.data()))
            lookups.append(f.lookupDataSet.data());
    }
    // Shown lookup text changes when the table it comes from does.
    for (ClientDataSet* lookup : std::as_const(lookups)) {
        m_lookupConnections
            << connect(lookup, &ClientDataSet::reset, this, &DataSetModel::onLookupChanged)
            << connect(lookup, &ClientDataSet::rowChanged, this, &DataSetModel::onLookupChanged)
            << connect(lookup, &ClientDataSet::rowInserted, this, &DataSetModel::onLookupChanged)
            << connect(lookup, &ClientDataSet::rowRemoved, this, &DataSetModel::onLookupChanged);
    }
}

void DataSetModel::fullReset()
{
    // m_resetting is true only between the start and end of this reset.
    m_resetting = true;
    beginResetModel();
    resolveFields();
    m_rowCount = m_dataSet ? m_dataSet->recordCount() : 0;
    endResetModel();
    m_resetting = false;
}

// Maps a view row to a dataset row while an insert or remove is being announced, because the
// dataset already holds the change but views still count the old rows. With a pending insert at 2,
// view row 2 reads dataset row 3. With a pending remove at 2, view row 2 has no dataset row and
// view row 3 reads dataset row 2.
int DataSetModel::sourceRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    if (m_pendingInsert >= 0 && row >= m_pendingInsert)
        return row + 1;
    if (m_pendingRemove >= 0 && row >= m_pendingRemove)
        return row == m_pendingRemove ? -1 : row - 1;
    return row;
}

void DataSetModel::onRowChanged(int row)
{
    // A change to a row the model does not count yet is ignored.
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::onRowInserted(int row)
{
    const int actual = m_dataSet ? m_dataSet->recordCount() : 0;
    // A single insert is accepted only when row lies within 0..m_rowCount and the dataset grew by
    // exactly one; with 5 rows, row 5 and a count of 6 append at the end, while any other count
    // resets.
    if (row < 0 || row > m_rowCount || actual != m_rowCount + 1) {
        fullReset();
        return;
    }
    // m_pendingInsert is set only while beginInsertRows runs, so views that read data during it
    // see the old rows through sourceRow.
    m_pendingInsert = row;
    beginInsertRows(QModelIndex(), row, row);
    m_pendingInsert = -1;
    m_rowCount = actual;
    endInsertRows();
}

void DataSetModel::onRowRemoved(int row)
{
    const int actual = m_dataSet ? m_dataSet->recordCount() : 0;
    // The removed row must be one the model counts, and the dataset must have shrunk by exactly
    // one; otherwise the model resets.
    if (row < 0 || row >= m_rowCount || actual != m_rowCount - 1) {
        fullReset();
        return;
    }
    m_pendingRemove = row;
    beginRemoveRows(QModelIndex(), row, row);
    m_pendingRemove = -1;
    m_rowCount = actual;
    endRemoveRows();
}

void DataSetModel::onRowsAppended(int first, int last)
{
    const int actual = m_dataSet ? m_dataSet->recordCount() : 0;
    // The appended block must start right after the current last row and end at the dataset's last
    // record; for example, with 10 rows it must be first=10, last=19 with a count of 20.
    if (first != m_rowCount || last + 1 != actual) {
        fullReset();
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    m_rowCount = actual;
    endInsertRows();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches more, since the model has no child rows.
    return !parent.isValid() && m_dataSet && m_dataSet->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        m_dataSet->fetchMore();
}

void DataSetModel::onLookupChanged()
{
    if (m_rowCount == 0)
        return;
    for (int c = 0; c < m_columns.size(); ++c) {
        const int idx = fieldIndexOf(c);
        // Only lookup columns are announced, one whole column each, because only their text comes
        // from the lookup dataset.
        if (idx >= 0 && m_dataSet->field(idx).isLookup)
            emit dataChanged(index(0, c), index(m_rowCount - 1, c));
    }
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataSet || !index.isValid())
        return {};
    const int row = sourceRow(index.row());
    const int idx = fieldIndexOf(index.column());
    if (row < 0 || row >= m_dataSet->recordCount() || idx < 0)
        return {};
    const FieldDef& f = m_dataSet->field(idx);
    switch (role) {
    case Qt::DisplayRole:
        // Blob fields show nothing in the grid, and the edit role returns nothing for them either.
        if (isBlobType(f.type))
            return {};
        return fieldDisplayText(f, m_dataSet->value(row, idx));
    case Qt::EditRole: {
        if (isBlobType(f.type))
            return {};
        const QVariant v = m_dataSet->value(row, idx);
        // Decimal values reach editors as their string form; a null value stays null.
        return f.type == FieldType::Decimal && !v.isNull() ? QVariant(v.toString()) : v;
    }
    case Qt::TextAlignmentRole:
        if (isNumericField(f.type))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // index.row() is checked against the dataset's own count, not against m_rowCount.
    if (!m_editable || role != Qt::EditRole || !m_dataSet || !index.isValid() ||
        index.row() >= m_dataSet->recordCount())
        return false;
    const int idx = fieldIndexOf(index.column());
    if (idx < 0)
        return false;
    const FieldDef& f = m_dataSet->field(idx);
    // Lookup, read-only and blob fields reject edits, matching what flags reports for them.
    if (f.isLookup || f.readOnly || isBlobType(f.type))
        return false;
    bool ok = false;
    // Input that the field cannot convert is rejected before the dataset is touched.
    const QVariant v = fieldValueFromInput(f, value, &ok);
    if (!ok)
        return false;
    try {
        // The dataset's current record is moved to the edited row first, and a failed move aborts
        // the edit; only Browse state is switched to editing, so other states are left as they
        // are.
        if (m_dataSet->recNo() != index.row() && !m_dataSet->setRecNo(index.row()))
            return false;
        if (m_dataSet->state() == ClientDataSet::State::Browse)
            m_dataSet->edit();
        m_dataSet->setValue(idx, v);
    } catch (const std::exception& e) {
        // A view has nowhere to propagate this to; the user is told as of any other error.
        reportDataError(e);
        return false;
    }
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size()) {
        const GridColumn& c = m_columns[section];
        // An empty caption falls back to the field name.
        return c.caption.isEmpty() ? c.fieldName : c.caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_editable)
        return fl;
    const int idx = fieldIndexOf(index.column());
    if (idx < 0)
        return fl;
    // m_dataSet is not null here, because fieldIndexOf returns -1 when there is no dataset.
    const FieldDef& f = m_dataSet->field(idx);
    if (!f.isLookup && !f.readOnly && !isBlobType(f.type))
        fl |= Qt::ItemIsEditable;
    return fl;
}
