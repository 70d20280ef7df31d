#include "listrow.h"

#include "clientdataset.h"
#include "datasetmodel.h"
#include "dmdata.h"
#include "logging.h"

#include <exception>

bool hasCurrentRow(const ClientDataSet& list)
{
    return list.isActive() && !list.isEmpty() && list.recNo() >= 0;
}

QVariant currentKey(const ClientDataSet& list)
{
    if (!hasCurrentRow(list))
        return {};
    return list.value(QStringLiteral("FInterID"));
}

void withdrawChanges(ClientDataSet& list, const QVariant& key)
{
    list.cancelUpdates();
    if (!key.isNull())
        list.locate(QStringLiteral("FInterID"), key);
}

bool storeListRow(TdmData& db, ClientDataSet& list, const std::function<void()>& fill)
{
    const QVariant before = currentKey(list);
    try {
        fill();
        list.post();
    } catch (const std::exception& e) {
        // Refused like any other edit of a dataset (the box logs it).
        withdrawChanges(list, before);
        reportDataError(e);
        return false;
    }
    const QVariant saved = currentKey(list);
    // A half-stored row must not wait in the list for a later save.
    if (!db.ApplyUpdateCDSToDB({&list})) {
        qCWarning(lcRecords) << "list row" << saved << "not stored";
        withdrawChanges(list, before);
        return false;
    }
    list.locate(QStringLiteral("FInterID"), saved);
    return true;
}
