/*
 * Splits isql scripts into single statements with a character scanner. scriptStatements tracks the
 * current terminator and whether it is inside a quoted string. resourceStatements feeds it a
 * compiled-in resource, and scriptCreateStatements keeps only the CREATE statements of the result.
 */
#include "sqlscript.h"

#include <QFile>

QStringList scriptStatements(const QString& script)
{
    QStringList statements;
    QString current;
    QChar terminator = QLatin1Char(';');
    bool quoted = false;
    const auto finish = [&] {
        const QString s = current.trimmed();
        current.clear();
        // SET TERM sets the terminator to the first character after it. "SET TERM ^" makes "^" end
        // statements, so the later "SET TERM ; ^" itself ends at "^" and brings ";" back.
        if (s.startsWith(QLatin1String("SET TERM"), Qt::CaseInsensitive)) {
            const QString rest = s.mid(8).trimmed();
            if (!rest.isEmpty())
                terminator = rest.at(0);
        } else if (!s.isEmpty() && s.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0) {
            statements << s;
        }
    };
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // A "--" outside quotes skips to the end of the line but leaves a newline, so the words on
        // either side stay apart.
        if (!quoted && c == QLatin1Char('-') && i + 1 < script.size() &&
            script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        // A quote inside a comment never gets here, since the comment is skipped first.
        if (c == QLatin1Char('\''))
            quoted = !quoted; // a doubled quote toggles twice
        if (!quoted && c == terminator) {
            finish();
            continue;
        }
        current += c;
    }
    finish();
    return statements;
}

QStringList resourceStatements(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? scriptStatements(QString::fromUtf8(file.readAll()))
                                          : QStringList();
}

QStringList scriptCreateStatements(const QString& resource)
{
    QStringList creates;
    for (const QString& s : resourceStatements(resource))
        if (s.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
            creates << s;
    return creates;
}
