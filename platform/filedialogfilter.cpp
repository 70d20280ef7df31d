/*
 * Builds a QFileDialog filter from alternating description|pattern pairs, widening each pattern so
 * that its extension matches in lower and upper case.
 */
#include "filedialogfilter.h"

#include <QStringList>

namespace {

// Qt's file dialog matches patterns case-sensitively here: a camera's PHOTO.JPG must match
// "*.jpg" all the same, and so must the longer spelling of a JPEG's extension.
QString anyCase(const QString& patterns)
{
    QStringList out;
    const auto add = [&out](const QString& p) {
        if (!out.contains(p))
            out << p;
    };
    // Each pattern keeps its own spelling first, and *.* or a pattern without "*." stays as it is.
    // Example: *.Jpg gives *.Jpg *.jpg *.JPG *.jpeg *.JPEG, duplicates left out.
    for (const QString& p : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        add(p);
        if (!p.startsWith(QLatin1String("*.")) || p == QLatin1String("*.*"))
            continue;
        add(p.toLower());
        add(p.toUpper());
        if (p.compare(QLatin1String("*.jpg"), Qt::CaseInsensitive) == 0) {
            add(QStringLiteral("*.jpeg"));
            add(QStringLiteral("*.JPEG"));
        }
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

QString fileDialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // A trailing description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString& pattern = parts[i + 1];
        const QString inBrackets = QLatin1Char('(') + pattern + QLatin1Char(')');
        const QString expanded = QLatin1Char('(') + anyCase(pattern) + QLatin1Char(')');
        // A description that already names its pattern in brackets has those brackets replaced;
        // otherwise the expanded list is appended after a space.
        filters << (description.contains(inBrackets) ? description.replace(inBrackets, expanded)
                                                     : description + QLatin1Char(' ') + expanded);
    }
    return filters.join(QStringLiteral(";;"));
}
