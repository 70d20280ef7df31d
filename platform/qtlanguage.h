#pragma once

#include <QLocale>
#include <QString>

class QDate;
class QDateEdit;

// Qt's own texts (standard buttons, the file dialog, the calendar) and the locale follow the
// program's language: 1 Chinese, 2 English. Any other index leaves them as they are. Cheap when
// the language has not changed.
void useQtLanguage(int languageIndex);

// The locale of a language: Chinese (China) for 1; for 2 the system's locale when it is English
// (or C), otherwise C, so that no other language's names appear in English mode.
QLocale languageLocale(int languageIndex);

// The one rule for dates shown to the user: "2026-12-12" in Chinese, the English locale's short
// format ("12 Dec 2026") in English, the system's short format otherwise.
QString dateFormat(int languageIndex);
QString dateText(const QDate& date, int languageIndex);

// A date editor (and its calendar) in the language's locale and date format.
void followLanguage(QDateEdit* edit, int languageIndex);
