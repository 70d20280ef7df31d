/*
 * Stores and reads a patient's record: the patient row with its photo, its treatments and their
 * medicine lines. The configure functions give each dataset's provider its update, insert and
 * delete statements. The open functions fill datasets, and the write functions store them.
 * Database writes other than storePhoto run inside retriedWrite and use the NoInternalTrans calls.
 * A new patient or treatment carries key -1 until a key is taken from the t_maxID counter inside
 * the write. The step passed for a failed attempt puts -1 back, so a retry takes a fresh key.
 * nextEntryId numbers a treatment's medicine lines.
 */
#include "patientstore.h"

#include "clientdataset.h"
#include "dberror.h"
#include "dmdata.h"
#include "transaction.h"

#include "logging.h"

namespace PatientStore {

void configurePatientProvider(DataSetProvider& provider)
{
    // Parameters are named after columns. Update and delete match FInterID. The insert binds
    // FInterID too, so a new row must have its key set before it is applied, as savePatient does.
    provider.setUpdateStatements(
        QStringLiteral(
            "update t_patient set "
            "FName=:FName,FSexID=:FSexID,FCard=:FCard,FBookID=:FBookID,FHome_Tel=:FHome_Tel,"
            "FHome_Addr=:FHome_Addr,FIDCard=:FIDCard,FMobile=:FMobile,FQQ=:FQQ,FEmail=:FEmail,"
            "FHome_Postcode=:FHome_Postcode,FCompany_Tel=:FCompany_Tel, "
            "FCompany_Addr=:FCompany_Addr,FCompany_postcode=:FCompany_postcode,FJob=:FJob,"
            "FWebSite=:FWebSite,FNation=:FNation,FBloodType=:FBloodType,FMemo=:FMemo,"
            "FCountry=:FCountry,FCreateDate=:FCreateDate,FAge=:FAge,FBirthday=:FBirthday, "
            "FFirst_Treating_Date=:FFirst_Treating_Date,FFirst_Doctor=:FFirst_Doctor,"
            "FNouse_Medicine=:FNouse_Medicine,FPicture=:FPicture,FFileExt=:FFileExt where "
            "FInterID=:FInterID"),
        QStringLiteral(
            "insert into "
            "t_patient(FInterID,FName,FSexID,FCard,FBookID,FHome_Tel,FHome_Addr,FIDCard,FMobile,"
            "FQQ,FEmail,FHome_Postcode,FCompany_Tel, "
            "FCompany_Addr,FCompany_postcode,FJob,FWebSite,FNation,FBloodType,FMemo,FCountry,"
            "FCreateDate,FAge,FBirthday,FFirst_Treating_Date,FFirst_Doctor,FNouse_Medicine,"
            "FPicture,FFileExt) "
            "values(:FInterID,:FName,:FSexID,:FCard,:FBookID,:FHome_Tel,:FHome_Addr,:FIDCard,"
            ":FMobile,:FQQ,:FEmail,:FHome_Postcode,:FCompany_Tel, "
            ":FCompany_Addr,:FCompany_postcode,:FJob,:FWebSite,:FNation,:FBloodType,:FMemo,"
            ":FCountry,:FCreateDate,:FAge,:FBirthday, "
            ":FFirst_Treating_Date,:FFirst_Doctor,:FNouse_Medicine,:FPicture,:FFileExt)"),
        QStringLiteral("delete from t_patient  where FInterID=:FInterID "));
}

void configureTreatingProvider(DataSetProvider& provider)
{
    provider.setUpdateStatements(
        QStringLiteral("update t_treating set "
                       "FDescription=:FDescription,FTreating=:FTreating,FEffectDesc=:FEffectDesc,"
                       "FDate=:FDate,FPatientID=:FPatientID,FDoctorID=:FDoctorID where "
                       "FInterID=:FInterID"),
        QStringLiteral("insert into "
                       "t_treating(FInterID,FDescription,FTreating,FEffectDesc,FDate,FPatientID,"
                       "FDoctorID) values(:FInterID,:FDescription,:FTreating,:FEffectDesc,:FDate,"
                       ":FPatientID,:FDoctorID)"),
        QStringLiteral("delete from t_treating  where FInterID=:FInterID"));
}

void configureMedicineProvider(DataSetProvider& provider)
{
    // A medicine line is identified by three values together: its treatment key (FInterID), its
    // entry number and its patient. Update and delete match all three.
    provider.setUpdateStatements(
        QStringLiteral("update t_medicine set FSort=:FSort, "
                       "FMedicine=:FMedicine,FUnitID=:FUnitID,FQty=:FQty,FMemo=:FMemo,"
                       "FPatientID=:FPatientID where FInterID=:FInterID and FEntryID=:FEntryID "
                       "and FPatientID=:FPatientID"),
        QStringLiteral("insert into "
                       "t_medicine(FInterID,FSort,FEntryID,FMedicine,FUnitID,FQty,FMemo,"
                       "FPatientID) values(:FInterID,:FSort,:FEntryID,:FMedicine,:FUnitID,:FQty,"
                       ":FMemo,:FPatientID)"),
        QStringLiteral("delete from t_medicine  where FInterID=:FInterID and FEntryID=:FEntryID "
                       "and FPatientID=:FPatientID"));
}

QDate birthdayForAge(const QVariant& age, const QDate& today)
{
    // A null age, or one that does not convert, counts as 0 and gives today. When today is the
    // 29th of February and the resulting year has no leap day, for example three years back, the
    // day falls back to the 28th.
    const int years = age.isNull() ? 0 : age.toInt();
    const int year = today.year() - years;
    QDate d(year, today.month(), today.day());
    if (!d.isValid())
        d = QDate(year, today.month(), 28);
    return d;
}

QList<int> parseKeyList(const QString& list)
{
    QList<int> keys;
    // Empty parts are skipped, so an empty string gives an empty list and "3,,5" gives 3 and 5.
    // Parts are trimmed. A part such as "0", "-2" or "x" throws DbError naming it.
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (!ok || key <= 0)
            throw DbError(QStringLiteral("Invalid picture key '%1'").arg(part));
        keys << key;
    }
    return keys;
}

namespace {

void setKey(ClientDataSet& ds, const QVariant& key)
{
    // Edit is entered only from browse state. A row already being inserted or edited gets the key
    // in place. Either way the row is posted.
    if (ds.state() == ClientDataSet::State::Browse)
        ds.edit();
    ds.setValue(QStringLiteral("FInterID"), key);
    ds.post();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reads

void loadLookup(TdmData& db, ClientDataSet& list, int typeId)
{
    // Lists the t_subMessage rows of one type in key order.
    db.GetDataset(list,
                  QStringLiteral("select * from t_subMessage where FTypeID=? order by "
                                 "FInterID asc "),
                  {typeId});
}

void openPatient(TdmData& db, ClientDataSet& patient, int patientId)
{
    db.GetDataset(patient,
                  QStringLiteral("select * from t_Patient where FInterID=? order by FInterID asc"),
                  {patientId});
}

bool patientStored(TdmData& db, int patientId)
{
    const QVariant found = db.GetScular(
        QStringLiteral("select FInterID from t_patient where FInterID=?"), {patientId});
    // A missing row gives an empty result, which converts to an empty string and so to false.
    return !found.toString().trimmed().isEmpty();
}

namespace {

// Every line names its treatment, its place and its patient; the place is handed out here.
void prepareLines(ClientDataSet& medicine)
{
    // A line can only post with its treatment key, entry and patient set. FEntryID is also marked
    // read-only.
    for (const char* f : {"FInterID", "FEntryID", "FPatientID"})
        medicine.setFieldRequired(QString::fromLatin1(f), true);
    medicine.setFieldReadOnly(QStringLiteral("FEntryID"), true);
}

} // namespace

void openEmptyTreatment(TdmData& db, ClientDataSet& treating, ClientDataSet& medicine,
                        int patientId)
{
    // The 0=1 condition returns no rows but gives both datasets their columns, ready for a new
    // treatment.
    db.GetDataset(treating, QStringLiteral("select * from t_treating where 0=1 and FPatientID=? "),
                  {patientId});
    db.GetDataset(medicine, QStringLiteral("select * from t_medicine where 0=1 and  FPatientID=? "),
                  {patientId});
    prepareLines(medicine);
}

void openTreatment(TdmData& db, ClientDataSet& treating, ClientDataSet& medicine, int patientId,
                   int treatingId)
{
    db.GetDataset(treating,
                  QStringLiteral("select * from t_treating where  FPatientID=? and FInterID=?"),
                  {patientId, treatingId});
    db.GetDataset(medicine,
                  QStringLiteral("select * from t_medicine where FPatientID=? and FInterID=? "
                                 "order by FEntryID asc "),
                  {patientId, treatingId});
    prepareLines(medicine);
}

void openTreatmentHistory(TdmData& db, ClientDataSet& history, int patientId)
{
    // Newest treatment first; treatments on the same date are ordered by key, highest first.
    db.GetDataset(history,
                  QStringLiteral("select * from t_treating where FPatientID=?  order by FDate "
                                 "desc,FInterID desc "),
                  {patientId});
}

void openPrescriptions(TdmData& db, ClientDataSet& lines, int patientId, int treatingId)
{
    db.GetDataset(lines,
                  QStringLiteral("select * from t_medicine where FPatientID=? and FInterID=? "
                                 "order by FInterID asc,FEntryID  asc "),
                  {patientId, treatingId});
}

void openNoPrescriptions(TdmData& db, ClientDataSet& lines)
{
    // No parameters; an empty set of medicine lines.
    db.GetDataset(lines, QStringLiteral("select * from t_medicine where 0=1"));
}

// ---------------------------------------------------------------------------------------------
// Writes

bool storePhoto(TdmData& db, ClientDataSet& patient, const QByteArray& jpeg)
{
    // Brings the dataset to browse state before the old picture and extension are read.
    patient.checkBrowseMode();
    // Decides the undo path below. With other pending changes, only the picture and extension are
    // put back, so those changes stay. With none, everything pending is dropped.
    const bool hadChanges = patient.changeCount() > 0;
    const QVariant oldPicture =
        patient.isEmpty() ? QVariant() : patient.value(QStringLiteral("FPicture"));
    const QVariant oldExt =
        patient.isEmpty() ? QVariant() : patient.value(QStringLiteral("FFileExt"));
    try {
        // A dataset without a row gets a new one to hold the photo.
        if (patient.isEmpty())
            patient.append();
        else if (!patient.isEditing())
            patient.edit();
        patient.setValue(QStringLiteral("FPicture"), jpeg);
        patient.setValue(QStringLiteral("FFileExt"), QStringLiteral(".jpg"));
        patient.post();
    } catch (const std::exception& e) {
        qCWarning(lcRecords).noquote() << "photo not taken into the record:" << e.what();
        // A failure before or during the post leaves no edit open.
        if (patient.isEditing())
            patient.cancel();
        return false;
    }
    // The data module reports a failed store itself; the refused photo must not wait in the
    // record for the next save.
    if (db.ApplyUpdateCDSToDB({&patient}))
        return true;
    // The photo was posted but the store failed; the photo is withdrawn below.
    qCWarning(lcRecords) << "photo of patient" << patient.value(QStringLiteral("FInterID"))
                         << "not stored";
    if (hadChanges) {
        patient.edit();
        patient.setValue(QStringLiteral("FPicture"), oldPicture);
        patient.setValue(QStringLiteral("FFileExt"), oldExt);
        patient.post();
    } else {
        patient.cancelUpdates();
    }
    return false;
}

int savePatient(TdmData& db, ClientDataSet& patient, const QString& selectedImages)
{
    patient.checkBrowseMode();
    // A new patient is marked by FInterID -1. Only a new patient's picture list is parsed, and the
    // parsing happens before the write, so a bad key throws before anything is stored.
    const bool isNew = patient.value(QStringLiteral("FInterID")).toInt() == -1;
    const QList<int> pictures = isNew ? parseKeyList(selectedImages) : QList<int>();
    // The rolled-back counter will hand the key out again: the row must not keep it.
    const auto forgetKey = [&] {
        if (isNew && !patient.isEmpty())
            setKey(patient, -1);
    };
    return retriedWrite(
        db,
        [&] {
            if (!isNew) {
                db.ApplyUpdateCDSToDB_NoInternalTrans({&patient});
                return patient.value(QStringLiteral("FInterID")).toInt();
            }
            // Raises the PatientID counter and reads it back inside the write, so the key comes
            // from the same transaction as the insert.
            const int key = db.takeCounterKey(
                QStringLiteral("update t_maxID set  FMaxID=FMaxID+1 where FKey='PatientID'"),
                QStringLiteral("select FMaxID from t_maxID where FKey='PatientID'"),
                QStringLiteral("PatientID"));
            // Set before applying, because the insert statement binds FInterID.
            setKey(patient, key);
            db.ApplyUpdateCDSToDB_NoInternalTrans({&patient});
            // The hand-over: the listed pictures move to the new patient in the same write.
            for (int picture : pictures)
                db.ExcSQL_NoInternalTrans(
                    QStringLiteral("update t_tooth set FPatientID=? where FInterID=?"),
                    {key, picture});
            // The new key is returned; an existing patient returns its own key.
            return key;
        },
        forgetKey);
}

void deletePatient(TdmData& db, int patientId)
{
    // Removes the patient row, its pictures, its medicine lines and its treatments within one
    // retried write.
    retriedWrite(db, [&db, patientId] {
        const QVariantList id{patientId};
        db.ExcSQL_NoInternalTrans(QStringLiteral("delete from t_patient where FInterID=?"), id);
        db.ExcSQL_NoInternalTrans(QStringLiteral("delete from t_tooth where FPatientID=?"), id);
        db.ExcSQL_NoInternalTrans(QStringLiteral("delete from t_medicine where FPatientID=?"), id);
        db.ExcSQL_NoInternalTrans(QStringLiteral("delete from t_treating where FPatientID=?"), id);
    });
}

void assignTreatmentKey(ClientDataSet& treating, ClientDataSet& medicine, const QVariant& key)
{
    // Medicine lines first, then the treatment. Each row gets the key and is posted, and each
    // cursor goes back to the first row.
    for (ClientDataSet* ds : {&medicine, &treating}) {
        ds->first();
        // Rows are visited by index with setRecNo.
        for (int r = 0; r < ds->recordCount(); ++r) {
            ds->setRecNo(r);
            setKey(*ds, key);
        }
        ds->first();
    }
}

void saveTreatment(TdmData& db, ClientDataSet& treating, ClientDataSet& medicine)
{
    treating.checkBrowseMode();
    medicine.checkBrowseMode();
    // With no treatment row, nothing is stored.
    if (treating.isEmpty())
        return;
    const bool isNew = treating.value(QStringLiteral("FInterID")).toInt() == -1;
    retriedWrite(
        db,
        [&] {
            // The key is taken inside each attempt. On failure the undo step below gives every row
            // -1 again.
            if (isNew)
                assignTreatmentKey(
                    treating, medicine,
                    db.takeCounterKey(
                        QStringLiteral(
                            "update t_maxID set  FMaxID=FMaxID+1 where FKey='TreatingID'"),
                        QStringLiteral("select FMaxID from t_maxID where FKey='TreatingID'"),
                        QStringLiteral("TreatingID")));
            // The lines and the treatment are applied together in one call, lines first.
            db.ApplyUpdateCDSToDB_NoInternalTrans({&medicine, &treating});
        },
        [&] {
            if (isNew)
                assignTreatmentKey(treating, medicine, -1);
        });
}

void deleteTreatment(TdmData& db, int treatingId, int patientId)
{
    // Removes the treatment row, then the lines that carry its key and the patient's.
    retriedWrite(db, [&] {
        db.ExcSQL_NoInternalTrans(QStringLiteral("delete from t_treating where  FInterID=?"),
                                  {treatingId});
        db.ExcSQL_NoInternalTrans(
            QStringLiteral("delete from t_medicine where FPatientID=? and FInterID=?"),
            {patientId, treatingId});
    });
}

int nextEntryId(const ClientDataSet& medicine)
{
    // The result is the highest FEntryID among the current rows and the deleted rows still
    // pending, plus one. Counting deleted rows keeps a new line from reusing an entry whose
    // deletion is not yet stored. For example, rows 1 and 2 with 3 deleted give 4. An empty list
    // gives 1.
    int top = 0;
    const int col = medicine.fieldIndex(QStringLiteral("FEntryID"));
    // Without the column, numbering starts at 1.
    if (col < 0)
        return 1;
    for (int r = 0; r < medicine.recordCount(); ++r)
        top = qMax(top, medicine.value(r, col).toInt());
    for (const DeltaRecord& d : medicine.delta()) {
        if (d.kind == UpdateKind::Delete)
            top = qMax(top, d.oldValue(QStringLiteral("FEntryID")).toInt());
    }
    return top + 1;
}

} // namespace PatientStore
