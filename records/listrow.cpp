#include "listrow.h"

#include "clientdataset.h"
#include "datasetmodel.h"
#include "dmdata.h"
#include "logging.h"
#include "messagebox.h"
#include "transaction.h"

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
    bool filled = false;
    QVariant saved;
    try {
        // Filled again on each attempt: a new row's key is read inside the write, so that a
        // retry after another workstation took that key reads the next one.
        retriedWrite(
            db,
            [&] {
                filled = false;
                fill();
                list.post();
                filled = true;
                saved = currentKey(list);
                db.ApplyUpdateCDSToDB_NoInternalTrans({&list});
            },
            // A half-stored row must not wait in the list for a later save.
            [&] { withdrawChanges(list, before); });
    } catch (const std::exception& e) {
        if (!filled) {
            // Refused like any other edit of a dataset (the box logs it).
            reportDataError(e);
        } else {
            qCWarning(lcRecords).noquote()
                << "list row" << saved.toString() << "not stored:" << e.what();
            ShowError(QString::fromUtf8(e.what()));
        }
        return false;
    }
    list.locate(QStringLiteral("FInterID"), saved);
    return true;
}
