#pragma once

// SNOMED CT "Entire permanent ... tooth" concepts of the 32 permanent teeth by FDI number.
struct ToothConcept
{
    int fdi;
    const char* code;    // SCT concept id
    const char* meaning; // code meaning, within 64 characters
};

// nullptr for a number that is not a permanent tooth.
const ToothConcept* toothConcept(int fdi);
// All 32, in FDI order.
const ToothConcept* toothConceptsBegin();
const ToothConcept* toothConceptsEnd();
