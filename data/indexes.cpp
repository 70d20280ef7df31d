/*
 * Brings a database up to the program's index script. The name of each CREATE INDEX statement is
 * looked up in rdb$indices, and only the absent indexes are created, together in one transaction.
 */
#include "indexes.h"

#include "dmdata.h"
#include "logging.h"
#include "sqlscript.h"
#include "transaction.h"

#include <QRegularExpression>

QStringList indexStatements()
{
    return scriptCreateStatements(QStringLiteral(":/sql/indexes.sql"));
}

bool ensureIndexes(TdmData& data)
{
    // Captures the word after INDEX, which is upper-cased before the lookup because the catalogue
    // keeps unquoted names in upper case.
    static const QRegularExpression name(QStringLiteral("INDEX\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = indexStatements();
    if (statements.isEmpty()) {
        qCWarning(lcData) << "the index script is missing from the program";
        return false;
    }
    try {
        QStringList missing;
        for (const QString& s : statements) {
            if (data.GetScular(QStringLiteral("select 1 from rdb$indices where rdb$index_name=?"),
                               {name.match(s).captured(1).toUpper()})
                    .isNull())
                missing << s;
        }
        if (missing.isEmpty())
            return true;
        // Any exception, whether from these statements or from the lookups above, lands in the
        // catch and gives false.
        inTransaction(data, [&] {
            for (const QString& s : std::as_const(missing))
                data.ExcSQL_NoInternalTrans(s);
        });
        qCInfo(lcData) << "indexes made:" << missing.size();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcData).noquote()
            << "the database works on without its newer indexes:" << e.what();
        return false;
    }
}
