#pragma once

#include <QVariant>
#include <functional>

class ClientDataSet;
class TdmData;

// Whether the list is open and its cursor is on a row.
bool hasCurrentRow(const ClientDataSet& list);

// The FInterID of the list's current row; null when there is none.
QVariant currentKey(const ClientDataSet& list);

// Drops the list's pending changes and puts the cursor back on key (when there is one).
void withdrawChanges(ClientDataSet& list, const QVariant& key);

// Runs fill (which appends or edits a row and sets its values, reading a new row's key), posts
// and stores the row through db in its own transaction, all again when it clashes with another
// workstation, and leaves the cursor on it. On failure the error has been reported,
// nothing stays pending and the cursor is back where it was; returns false.
bool storeListRow(TdmData& db, ClientDataSet& list, const std::function<void()>& fill);
