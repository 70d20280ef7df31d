#include "indexes.h"

#include "dmdata.h"
#include "logging.h"
#include "transaction.h"

#include <QFile>
#include <QRegularExpression>

QStringList indexStatements()
{
    QFile file(QStringLiteral(":/sql/indexes.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    }
    QStringList statements;
    for (const QString& part : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        const QString s = part.trimmed();
        if (s.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
            statements << s;
    }
    return statements;
}

bool ensureIndexes(TdmData& data)
{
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
