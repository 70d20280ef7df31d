#pragma once

#include <QString>

// The patient the document windows show: -1 none (at start), 0 observation room, -10 a new
// record being entered, a positive value the key of a patient row.
extern int CurrentPatientID;

// True once the program has been told to end (a termination signal): windows close without
// asking about unsaved work, and nothing new is started.
bool quittingWithoutQuestions();
void setQuittingWithoutQuestions(bool on);

// The application title: the caption of the plain and the standard error box. It is not Qt's
// application display name, which Qt would append to every window title.
QString applicationTitle();
void setApplicationTitle(const QString& title);
