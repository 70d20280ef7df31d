/*
 * Makes Qt's locale, its own translated texts and the shown dates follow the program language.
 * loaded() keeps the language applied last and the translator installed for it across calls.
 * useQtLanguage replaces them only for index 1 or 2, and only when that index differs from the one
 * applied. dateRule builds three locale and format pairs on first use, and languageLocale,
 * dateFormat, dateText and followLanguage all read them.
 */
#include "qtlanguage.h"

#include "logging.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

struct Loaded
{
    // 0 until a language has been applied.
    int language = 0;
    // Owns the translator while it is installed in the application.
    std::unique_ptr<QTranslator> translator;
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

} // namespace

namespace {

QLocale localeOf(int languageIndex)
{
    switch (languageIndex) {
    case 1:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case 2: {
        const QLocale system = QLocale::system();
        const bool english =
            system.language() == QLocale::English || system.language() == QLocale::C;
        // Example: with a German system locale, English mode gets the C locale, so month names
        // stay English.
        return english ? system : QLocale::c();
    }
    default:
        return QLocale::system();
    }
}

// Built once: a thousand thumbnails format their dates in a row.
struct DateRule
{
    QLocale locale;
    QString format;
};

const DateRule& dateRule(int languageIndex)
{
    // Built on the first call, so the system locale read then is kept for the rest of the run.
    static const DateRule rules[] = {
        {localeOf(0), localeOf(0).dateFormat(QLocale::ShortFormat)},
        {localeOf(1), QStringLiteral("yyyy-MM-dd")},
        {localeOf(2), localeOf(2).dateFormat(QLocale::ShortFormat)},
    };
    // Any index other than 1 or 2 uses the system entry.
    return rules[languageIndex == 1 || languageIndex == 2 ? languageIndex : 0];
}

} // namespace

QLocale languageLocale(int languageIndex)
{
    return dateRule(languageIndex).locale;
}

QString dateFormat(int languageIndex)
{
    return dateRule(languageIndex).format;
}

QString dateText(const QDate& date, int languageIndex)
{
    const DateRule& rule = dateRule(languageIndex);
    return rule.locale.toString(date, rule.format);
}

void useQtLanguage(int languageIndex)
{
    Loaded& l = loaded();
    // The application object is checked before the language is recorded, so a call made before it
    // exists is repeated in full later.
    if ((languageIndex != 1 && languageIndex != 2) || languageIndex == l.language ||
        !QCoreApplication::instance())
        return;
    // The old translator is taken out of Qt before reset destroys it.
    if (l.translator)
        QCoreApplication::removeTranslator(l.translator.get());
    l.translator.reset();
    // The index is recorded before the catalog is loaded, so a failed load is not tried again for
    // the same index.
    l.language = languageIndex;
    const QLocale locale = languageLocale(languageIndex);
    QLocale::setDefault(locale);

    // "qt" is the catalog that gathers qtbase and the other modules; English needs none, but its
    // catalog, where installed, carries the plural forms.
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // English loads the English catalog rather than the C locale's.
    const QLocale catalog = languageIndex == 1 ? locale : QLocale(QLocale::English);
    if (translator->load(catalog, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator.get());
        // Ownership moves to l only on success; a translator that failed to load is destroyed when
        // this scope ends.
        l.translator = std::move(translator);
    } else if (languageIndex == 1) {
        qCWarning(lcPlatform) << "Qt's Chinese texts not found in" << folder
                              << "(package qt6-translations-l10n): standard texts stay English";
    }
}

void followLanguage(QDateEdit* edit, int languageIndex)
{
    if (languageIndex != 1 && languageIndex != 2)
        return;
    const QLocale locale = languageLocale(languageIndex);
    edit->setLocale(locale);
    edit->setDisplayFormat(dateFormat(languageIndex));
    // The calendar's locale is set only when the editor uses a popup calendar.
    if (QCalendarWidget* calendar = edit->calendarPopup() ? edit->calendarWidget() : nullptr)
        calendar->setLocale(locale);
}
