#pragma once

// What the main window needs of the patient record window.
class PatientRecordWindow
{
public:
    virtual ~PatientRecordWindow() = default;
    virtual void InitPatientData(int patientId) = 0;
};
