#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

class ClientDataSet;
class DataSetProvider;
class TdmData;

// The reads and writes behind the patient record window: the patient row, its treatments and
// their prescription lines. Every composed write commits whole or rolls back and throws. Each
// function that reaches the database is given the data module it uses.
namespace PatientStore {

void configurePatientProvider(DataSetProvider& provider);
void configureTreatingProvider(DataSetProvider& provider);
void configureMedicineProvider(DataSetProvider& provider);

// A date in the birth year of someone aged age today (empty age: 0); same month and day as
// today, 28 February for someone born in a non-leap year on a 29 February.
QDate birthdayForAge(const QVariant& age, const QDate& today = QDate::currentDate());

// Keys of a hand-over list "12,15,20"; throws on anything that is not a positive key.
QList<int> parseKeyList(const QString& list);

// The entries of one dictionary type of t_subMessage (1 sex, 2 doctor, 3 blood type, 4 unit,
// 5 medicine), in key order.
void loadLookup(TdmData& db, ClientDataSet& list, int typeId);

void openPatient(TdmData& db, ClientDataSet& patient, int patientId);
// Whether a patient row with this key is stored.
bool patientStored(TdmData& db, int patientId);

// No treatment and no lines, ready for a new treatment of the patient; the lines' keys are
// required and their line number is not typed.
void openEmptyTreatment(TdmData& db, ClientDataSet& treating, ClientDataSet& medicine,
                        int patientId);
// The stored treatment and its lines in line order, for editing.
void openTreatment(TdmData& db, ClientDataSet& treating, ClientDataSet& medicine, int patientId,
                   int treatingId);
// The patient's treatments, newest first.
void openTreatmentHistory(TdmData& db, ClientDataSet& history, int patientId);
// The lines of one stored treatment, in line order.
void openPrescriptions(TdmData& db, ClientDataSet& lines, int patientId, int treatingId);
// The lines' columns without any row.
void openNoPrescriptions(TdmData& db, ClientDataSet& lines);

// Puts the JPEG photo into the patient's current row (a new row when there is none) and stores
// the row. On failure the photo is taken out of the row again, whatever else was pending stays,
// and false is returned; a store failure has been reported by the data module.
bool storePhoto(TdmData& db, ClientDataSet& patient, const QByteArray& jpeg);

// Stores the patient's current row. A row whose FInterID is -1 gets the next PatientID key,
// the counter advances and the listed pictures move to the new patient, all in one
// transaction. Returns the patient's key. A missing or empty counter refuses the save. On failure
// the row's key is -1 again (new patient), nothing is stored and the error is thrown.
int savePatient(TdmData& db, ClientDataSet& patient, const QString& selectedImages);

// Removes the patient, its pictures, prescription lines and treatments in one transaction.
void deletePatient(TdmData& db, int patientId);

// Every line and the treatment row take key as FInterID; the cursors return to the first row.
void assignTreatmentKey(ClientDataSet& treating, ClientDataSet& medicine, const QVariant& key);

// Stores the current treatment and its lines; a treatment whose FInterID is -1 gets the next
// TreatingID key first (refused when that counter is missing or empty). On failure the new
// treatment's rows carry -1 again.
void saveTreatment(TdmData& db, ClientDataSet& treating, ClientDataSet& medicine);

void deleteTreatment(TdmData& db, int treatingId, int patientId);

// One more than the largest line number held by the lines or by lines deleted but not yet
// stored, so that a line number is never used twice within a treatment.
int nextEntryId(const ClientDataSet& medicine);

} // namespace PatientStore
