#include "texts.h"

#include "logging.h"
#include "messagebox.h"

#include <QHash>
#include <QSet>
#include <cstring>

namespace {

// What a text gives for a language index other than 1 and 2.
enum Otherwise
{
    DesignText, // the Chinese wording, as the window was designed
    Nothing     // an empty text
};

struct Entry
{
    const char* name;
    const char* chinese;
    const char* english;
    Otherwise otherwise;
};

// Names are "<subsystem>.<window or class>.<what>". Keep each subsystem's texts in its section.
const Entry kTexts[] = {
    // --- platform ------------------------------------------------------------------------
    {"platform.box.info", "系统提示", "Information", DesignText},
    {"platform.box.error", "发生错误", "Error", DesignText},
    {"platform.box.warning", "系统警告", "System warning", DesignText},
    {"platform.box.question", "征询用户", "Question", DesignText},

    // --- data ----------------------------------------------------------------------------

    // --- shell ---------------------------------------------------------------------------

    // --- records -------------------------------------------------------------------------

    // --- archive -------------------------------------------------------------------------

    // --- capture -------------------------------------------------------------------------

};

const QHash<QByteArray, const Entry*>& index()
{
    static const QHash<QByteArray, const Entry*> byName = [] {
        QHash<QByteArray, const Entry*> h;
        for (const Entry& e : kTexts)
            h.insert(QByteArray(e.name), &e);
        return h;
    }();
    return byName;
}

} // namespace

QString text(const char* name, int languageIndex)
{
    const Entry* e = index().value(QByteArray(name));
    if (!e) {
        qCWarning(lcPlatform) << "no text called" << name;
        return QString::fromUtf8(name);
    }
    if (languageIndex == 1)
        return QString::fromUtf8(e->chinese);
    if (languageIndex == 2)
        return QString::fromUtf8(e->english);
    return e->otherwise == DesignText ? QString::fromUtf8(e->chinese) : QString();
}

QString text(const char* name)
{
    return text(name, currentLanguageIndex());
}

int currentLanguageIndex()
{
    return messageLanguageIndex();
}

QString checkTextTable()
{
    QSet<QByteArray> seen;
    for (const Entry& e : kTexts) {
        const QByteArray name(e.name);
        if (seen.contains(name))
            return QStringLiteral("%1 is in the table twice").arg(QString::fromUtf8(name));
        seen.insert(name);
        if (!*e.chinese || !*e.english)
            return QStringLiteral("%1 lacks a wording").arg(QString::fromUtf8(name));
    }
    return {};
}
