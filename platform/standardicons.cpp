/*
 * Caches each standard icon by its enum value in function statics, and empties the cache when
 * QApplication::style() returns another style or the cached style was deleted.
 */
#include "standardicons.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

QIcon standardIcon(QStyle::StandardPixmap which)
{
    static QPointer<QStyle> madeBy;
    static QHash<int, QIcon> icons;
    QStyle* style = QApplication::style();
    if (madeBy != style) {
        icons.clear();
        madeBy = style;
    }
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), style->standardIcon(which));
    return *it;
}
