#pragma once

// The patient the document windows show: -1 none (at start), 0 observation room, -10 a new
// record being entered, a positive value the key of a patient row.
extern int CurrentPatientID;

// True once the program has been told to end (a termination signal): windows close without
// asking about unsaved work, and nothing new is started.
bool quittingWithoutQuestions();
void setQuittingWithoutQuestions(bool on);
