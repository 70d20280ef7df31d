/*
 * Brings an older database up to the creation script when it is opened. ensureColumns adds each
 * column of kColumns that rdb$relation_fields lacks, each in its own transaction, so one failure
 * does not stop the others. makeMissingObjects runs those CREATE statements of a script whose
 * named object the catalogue query does not find, all in one transaction. ensureIndexes applies
 * makeMissingObjects to the index script and turns an exception into a logged false.
 */
#include "schemaupgrade.h"

#include "dmdata.h"
#include "logging.h"
#include "sqlscript.h"
#include "transaction.h"

#include <QRegularExpression>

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
    // Stays true only if every column is present or was added. A failure is logged and the loop
    // moves on to the next column.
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

QStringList indexStatements()
{
    return scriptCreateStatements(QStringLiteral(":/sql/indexes.sql"));
}

int makeMissingObjects(TdmData& data, const QStringList& statements, const QString& keyword,
                       const QString& catalogueQuery)
{
    // Built on each call from keyword. For example, "TRIGGER" gives TRIGGER\s+(\w+), which
    // captures the trigger's name; a statement without the keyword looks up an empty name.
    const QRegularExpression name(keyword + QStringLiteral("\\s+(\\w+)"),
                                  QRegularExpression::CaseInsensitiveOption);
    QStringList missing;
    for (const QString& s : statements) {
        // The lookups run outside the transaction, so an exception from one propagates before
        // anything is created.
        if (data.GetScular(catalogueQuery, {name.match(s).captured(1).toUpper()}).isNull())
            missing << s;
    }
    if (!missing.isEmpty()) {
        inTransaction(data, [&] {
            for (const QString& s : std::as_const(missing))
                data.ExcSQL_NoInternalTrans(s);
        });
    }
    // Zero when everything was already present, which lets the caller skip its log line.
    return int(missing.size());
}

bool ensureIndexes(TdmData& data)
{
    const QStringList statements = indexStatements();
    if (statements.isEmpty()) {
        qCWarning(lcData) << "the index script is missing from the program";
        return false;
    }
    try {
        if (const int made = makeMissingObjects(
                data, statements, QStringLiteral("INDEX"),
                QStringLiteral("select 1 from rdb$indices where rdb$index_name=?")))
            qCInfo(lcData) << "indexes made:" << made;
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcData).noquote()
            << "the database works on without its newer indexes:" << e.what();
        return false;
    }
}
