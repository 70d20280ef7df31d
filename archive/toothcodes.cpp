/*
 * Maps each FDI number of the 32 permanent teeth to its SNOMED CT concept id and code meaning,
 * using one fixed table. toothConcept searches the table for a single number. toothConceptsBegin
 * and toothConceptsEnd expose the whole table as a pointer range for callers that walk every
 * tooth. All returned pointers point into the static array, so they stay valid for the life of the
 * program and need no freeing.
 */
#include "toothcodes.h"

#include <algorithm>
#include <iterator>

namespace {

// DICOM PS3.16 CID 4018 (permanent dentition, ISO 3950 designation of teeth), SNOMED CT
// concepts as listed in the Primary Anatomic Structure table of the DENT-OIP intraoral
// photography profile (open-ortho, DICOM CP-1570). Checked against a second listing of the
// same CID and by each code's Verhoeff check digit (tests/archive/tst_pictureexport.cpp). Not
// the HL7 dental crosswalk, which uses other concepts.
const ToothConcept kTeeth[] = {
    {11, "245575001", "Entire permanent maxillary right central incisor tooth"},
    {12, "245574002", "Entire permanent maxillary right lateral incisor tooth"},
    {13, "245572003", "Entire permanent maxillary right canine tooth"},
    {14, "245571005", "Entire permanent maxillary right first premolar tooth"},
    {15, "245570006", "Entire permanent maxillary right second premolar tooth"},
    {16, "245568002", "Entire permanent maxillary right first molar tooth"},
    {17, "245567007", "Entire permanent maxillary right second molar tooth"},
    {18, "245566003", "Entire permanent maxillary right third molar tooth"},
    {21, "245587008", "Entire permanent maxillary left central incisor tooth"},
    {22, "245586004", "Entire permanent maxillary left lateral incisor tooth"},
    {23, "245584001", "Entire permanent maxillary left canine tooth"},
    {24, "245583007", "Entire permanent maxillary left first premolar tooth"},
    {25, "245582002", "Entire permanent maxillary left second premolar tooth"},
    {26, "245579007", "Entire permanent maxillary left first molar tooth"},
    {27, "245578004", "Entire permanent maxillary left second molar tooth"},
    {28, "245577009", "Entire permanent maxillary left third molar tooth"},
    {31, "245611006", "Entire permanent mandibular left central incisor tooth"},
    {32, "245610007", "Entire permanent mandibular left lateral incisor tooth"},
    {33, "245608005", "Entire permanent mandibular left canine tooth"},
    {34, "245607000", "Entire permanent mandibular left first premolar tooth"},
    {35, "245606009", "Entire permanent mandibular left second premolar tooth"},
    {36, "245604007", "Entire permanent mandibular left first molar tooth"},
    {37, "245603001", "Entire permanent mandibular left second molar tooth"},
    {38, "245602006", "Entire permanent mandibular left third molar tooth"},
    {41, "245600003", "Entire permanent mandibular right central incisor tooth"},
    {42, "245599001", "Entire permanent mandibular right lateral incisor tooth"},
    {43, "245597004", "Entire permanent mandibular right canine tooth"},
    {44, "245596008", "Entire permanent mandibular right first premolar tooth"},
    {45, "245595007", "Entire permanent mandibular right second premolar tooth"},
    {46, "245592005", "Entire permanent mandibular right first molar tooth"},
    {47, "245591003", "Entire permanent mandibular right second molar tooth"},
    {48, "245590002", "Entire permanent mandibular right third molar tooth"},
};

} // namespace

// Numbers outside the table give nullptr rather than a fallback entry. This covers 0, 19, and
// primary-tooth numbers such as 51.
const ToothConcept* toothConcept(int fdi)
{
    // A linear search that returns the first entry whose fdi matches. Entries run by quadrant 1 to
    // 4 and tooth 1 to 8, so 36 is found as the 22nd entry (index 21).
    const auto* it = std::find_if(std::begin(kTeeth), std::end(kTeeth),
                                  [fdi](const ToothConcept& t) { return t.fdi == fdi; });
    // find_if returns the end pointer on a miss. That pointer must not be dereferenced, so it is
    // turned into nullptr here.
    return it == std::end(kTeeth) ? nullptr : it;
}

const ToothConcept* toothConceptsBegin()
{
    // The start of a half-open range over all entries, in the table's FDI order.
    return std::begin(kTeeth);
}
const ToothConcept* toothConceptsEnd()
{
    // One past the last entry; the range from begin to this pointer spans exactly the 32 rows.
    return std::end(kTeeth);
}
