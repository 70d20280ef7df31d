/*
 * Keeps process-wide state in file-level variables read and set through plain functions; the title
 * falls back to Qt's application name while it is unset.
 */
#include "appstate.h"

#include <QCoreApplication>

int CurrentPatientID = -1;

namespace {
bool quitting = false;
}

bool quittingWithoutQuestions()
{
    return quitting;
}

void setQuittingWithoutQuestions(bool on)
{
    quitting = on;
}

namespace {
QString title;
}

QString applicationTitle()
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void setApplicationTitle(const QString& text)
{
    title = text;
}
