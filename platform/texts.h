#pragma once

#include <QString>

// Every language-dependent text of the program's own (messages, window texts set in code) is
// kept in one table (texts.cpp), by name, with its Chinese and English wording. Caption rows of
// the database are not here: they come with the database.
//
// The language index is the data module's FLanguageIndex: 1 Chinese, 2 English. For any other
// index a text gives what its entry says: the design text (the Chinese one), the English one,
// or nothing.

// The text called name in languageIndex. An unknown name is a fault of ours: logged, and the
// name itself is returned so that it shows.
QString text(const char* name, int languageIndex);

// The same in the current language (the one the message boxes use).
QString text(const char* name);

// Both wordings, Chinese first, one per line: for what is said before any language is known.
QString textInBoth(const char* name);

// The language index as the message boxes read it: 1, 2, or anything else.
int currentLanguageIndex();

// For the table's own test: whether every entry has a unique name and both wordings.
QString checkTextTable();
