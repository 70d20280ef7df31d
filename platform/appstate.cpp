#include "appstate.h"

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
