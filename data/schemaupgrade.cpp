#include "schemaupgrade.h"

#include "dmdata.h"
#include "logging.h"
#include "transaction.h"

#include <exception>

namespace {

struct AddedColumn
{
    const char* table;
    const char* column;
    const char* definition; // as in the creation script
};

// Upper case: the catalogue keeps unquoted names so.
const AddedColumn kColumns[] = {
    {"T_ZOOMIMAGE", "FSYNCZOOM", "SMALLINT DEFAULT 0 NOT NULL"},
};

} // namespace

bool ensureColumns(TdmData& data)
{
    bool complete = true;
    for (const AddedColumn& c : kColumns) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        try {
            const bool present =
                !data.GetScular(QStringLiteral("select 1 from rdb$relation_fields where "
                                               "rdb$relation_name=? and rdb$field_name=?"),
                                {table, column})
                     .isNull();
            if (present)
                continue;
            // Names from the table above, never from input.
            inTransaction(data, [&] {
                data.ExcSQL_NoInternalTrans(
                    QStringLiteral("alter table %1 add %2 %3")
                        .arg(table, column, QString::fromLatin1(c.definition)));
            });
            qCInfo(lcData).noquote() << "column" << column << "added to" << table;
        } catch (const std::exception& e) {
            complete = false;
            qCWarning(lcData).noquote()
                << "column" << column << "could not be added to" << table << ":" << e.what();
        }
    }
    return complete;
}
