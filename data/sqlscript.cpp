#include "sqlscript.h"

#include <QFile>

QStringList scriptCreateStatements(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QChar terminator = QLatin1Char(';');
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("SET TERM"), Qt::CaseInsensitive)) {
            if (t.contains(QLatin1Char('^')))
                terminator = QLatin1Char('^');
            continue;
        }
        if (!t.startsWith(QLatin1String("--")))
            lines << line;
    }
    QStringList statements;
    for (const QString& part : lines.join(QLatin1Char('\n')).split(terminator)) {
        const QString s = part.trimmed();
        if (s.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
            statements << s;
    }
    return statements;
}
