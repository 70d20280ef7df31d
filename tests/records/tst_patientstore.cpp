/*
 * Checks the PatientStore functions against a real database through the records fixture. Each test
 * builds an Env, seeds patients, pictures, treatments and prescription lines with plain SQL, opens
 * client datasets through newDataSet, calls one store function, and then compares the dataset rows
 * or reads the tables again. Env adds seeding helpers and dataset openers to RecordsEnv, whose dm,
 * exec, count, scalar and presenter the tests use directly. Datasets are parented to Env::owner,
 * so they go when the Env does.
 */
#include "clientdataset.h"
#include "patientstore.h"
#include "recordsfixture.h"

#include <QTest>

namespace {

struct Env : RecordsEnv
{
    // Opens a bare dataset whose provider is named "dsp" plus the dataset name, so open("cdsList")
    // gets provider "dspcdsList". The provider that newDataSet reports back through the reference
    // is not kept, because the load functions under test receive only the dataset.
    ClientDataSet* open(const char* name)
    {
        DataSetProvider* provider = nullptr;
        return newDataSet(&owner, *dmData, QString::fromLatin1(name), provider,
                          QStringLiteral("dsp") + QString::fromLatin1(name));
    }
    // Seeds a patient row with only the key and name set; every other column takes the schema's
    // default.
    void patient(int id, const QString& name)
    {
        exec(QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)"), {id, name});
    }
    // Seeds a picture at position 5 with memo 'm'. A patient of 0 is how these tests mark a
    // picture that no patient owns yet; the hand-over tests expect only such listed pictures to
    // move.
    void picture(int id, int patient)
    {
        exec(QStringLiteral("insert into t_tooth (FInterID, FPatientID, FPositionIndex, FMemo) "
                            "values (?, ?, 5, 'm')"),
             {id, patient});
    }
    // Seeds a treatment plus one prescription line per entry, each with FSort equal to its entry
    // and a quantity of 1. Inserting {3, 1, 2} therefore lets a test see whether a read sorts by
    // line order rather than by insertion order.
    void treatment(int id, int patient, const QDate& date, QList<int> entries)
    {
        exec(QStringLiteral("insert into t_treating (FInterID, FPatientID, FDate) values (?,?,?)"),
             {id, patient, date});
        for (int e : entries)
            exec(QStringLiteral("insert into t_medicine (FInterID, FEntryID, FSort, FPatientID, "
                                "FQty) values (?, ?, ?, ?, 1)"),
                 {id, e, e, patient});
    }
    // The patient's row as the record window holds it.
    ClientDataSet* patientRow(int key)
    {
        DataSetProvider* provider = nullptr;
        ClientDataSet* row = newDataSet(&owner, *dmData, QStringLiteral("cdsPatient"), provider,
                                        QStringLiteral("dspPatient"));
        // configurePatientProvider needs the provider that newDataSet handed back through the
        // reference, so it must follow newDataSet. It also runs before openPatient, so the row
        // opens with the provider already set up.
        PatientStore::configurePatientProvider(*provider);
        // A negative key, such as the -10 that newPatientTakesOverListedPictures passes, opens the
        // row for a patient not yet stored; that test then appends the record itself.
        PatientStore::openPatient(dm, *row, key);
        return row;
    }
    // Parent of every dataset that open and patientRow create, so Qt deletes them together with
    // the Env at the end of each test.
    QObject owner;
};

// The values of one field in row order.
QList<int> column(ClientDataSet* ds, const QString& field)
{
    QList<int> values;
    const int col = ds->fieldIndex(field);
    for (int r = 0; r < ds->recordCount(); ++r)
        values << ds->value(r, col).toInt();
    return values;
}

} // namespace

class TestPatientStore : public QObject
{
    Q_OBJECT

private slots:
    void lookupHoldsOneTypeInKeyOrder_data();
    void lookupHoldsOneTypeInKeyOrder();
    void patientStored_data();
    void patientStored();
    void treatmentReadsKeepToTheirPatient();
    void emptyTreatmentIsReadyForLines();
    void newPatientTakesOverListedPictures();
    void newPatientMeetingAnotherWorkstationIsSavedWhole();
    void photoIsStored();
    void refusedPhotoLeavesOtherChanges_data();
    void refusedPhotoLeavesOtherChanges();
};

// Runs the lookup test once for each dictionary type from 1 to 5.
void TestPatientStore::lookupHoldsOneTypeInKeyOrder_data()
{
    QTest::addColumn<int>("type");
    for (int type = 1; type <= 5; ++type)
        QTest::addRow("type %d", type) << type;
}

void TestPatientStore::lookupHoldsOneTypeInKeyOrder()
{
    QFETCH(int, type);
    Env env;
    // Keys out of order and of every type, so that neither filter nor order can pass by luck.
    int key = 9050;
    for (int t = 1; t <= 5; ++t) {
        // Each type gets two keys, the higher one first: type 1 gets 9057 then 9052, type 2 gets
        // 9067 then 9062, up to 9097 and 9092. A lookup that returned insertion order would
        // therefore fail the sort check.
        for (int k : {key + 7, key + 2})
            env.exec(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName) "
                                    "values (?, ?, 'x')"),
                     {k, t});
        key += 10;
    }
    ClientDataSet* list = env.open("cdsList");
    PatientStore::loadLookup(env.dm, *list, type);

    // The result must hold at least the two rows seeded for this type. The exact count is read
    // from the table, since the database may already hold rows of that type.
    QVERIFY(list->recordCount() >= 2);
    QCOMPARE(
        list->recordCount(),
        env.count(QStringLiteral("select count(*) from t_subMessage where FTypeID=?"), {type}));
    for (int t : column(list, QStringLiteral("FTypeID")))
        QCOMPARE(t, type);
    const QList<int> keys = column(list, QStringLiteral("FInterID"));
    // Ascending keys, so 9052 must come before 9057.
    QVERIFY(std::is_sorted(keys.begin(), keys.end()));
}

void TestPatientStore::patientStored_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stored");
    // A stored key, an unstored positive key and the -1 of a new patient must give true, false and
    // false.
    QTest::newRow("stored") << 41 << true;
    QTest::newRow("other key") << 42 << false;
    QTest::newRow("new patient") << -1 << false;
}

void TestPatientStore::patientStored()
{
    QFETCH(int, key);
    QFETCH(bool, stored);
    Env env;
    env.patient(41, QStringLiteral("Li"));
    QCOMPARE(PatientStore::patientStored(env.dm, key), stored);
}

void TestPatientStore::treatmentReadsKeepToTheirPatient()
{
    Env env;
    env.patient(1, QStringLiteral("A"));
    env.patient(2, QStringLiteral("B"));
    env.treatment(10, 1, QDate(2026, 3, 1), {3, 1, 2});
    env.treatment(11, 1, QDate(2026, 5, 1), {1});
    env.treatment(12, 1, QDate(2026, 5, 1), {});
    env.treatment(20, 2, QDate(2026, 6, 1), {1, 2});
    // A line of another patient under the same treatment key must never show.
    env.exec(QStringLiteral("insert into t_medicine (FInterID, FEntryID, FSort, FPatientID) "
                            "values (10, 9, 9, 2)"));

    ClientDataSet* history = env.open("cdsHistory");
    PatientStore::openTreatmentHistory(env.dm, *history, 1);
    // Newest date first and, on equal dates, higher key first: 11 and 12 share May 1, so 12 leads.
    // Treatment 20 belongs to patient 2 and is left out.
    QCOMPARE(column(history, QStringLiteral("FInterID")), (QList<int>{12, 11, 10}));

    ClientDataSet* lines = env.open("cdsLines");
    PatientStore::openPrescriptions(env.dm, *lines, 1, 10);
    // Entry 9 shares treatment key 10 but belongs to patient 2, so it is filtered out, and the
    // other lines come back in FSort order despite being inserted as 3, 1, 2.
    QCOMPARE(column(lines, QStringLiteral("FEntryID")), (QList<int>{1, 2, 3}));
    // openNoPrescriptions leaves the dataset open with no rows rather than closed.
    PatientStore::openNoPrescriptions(env.dm, *lines);
    QVERIFY(lines->isActive());
    QCOMPARE(lines->recordCount(), 0);

    ClientDataSet* treating = env.open("cdsTreating");
    PatientStore::openTreatment(env.dm, *treating, *lines, 1, 10);
    QCOMPARE(column(treating, QStringLiteral("FInterID")), (QList<int>{10}));
    QCOMPARE(column(lines, QStringLiteral("FEntryID")), (QList<int>{1, 2, 3}));
    // Asked for patient 2 under key 10, the header read finds nothing because treatment 10 belongs
    // to patient 1. The line read filters on patient and treatment key alone, so it yields patient
    // 2's entry 9.
    PatientStore::openTreatment(env.dm, *treating, *lines, 2, 10);
    QCOMPARE(treating->recordCount(), 0);
    QCOMPARE(column(lines, QStringLiteral("FEntryID")), (QList<int>{9}));
}

void TestPatientStore::emptyTreatmentIsReadyForLines()
{
    Env env;
    env.patient(1, QStringLiteral("A"));
    env.treatment(10, 1, QDate(2026, 3, 1), {1, 2});
    ClientDataSet* treating = env.open("cdsTreating");
    ClientDataSet* lines = env.open("cdsLines");
    // Even with treatment 10 stored for patient 1, openEmptyTreatment yields no header and no
    // lines. It still sets the line fields up for entry: key, entry and patient are required, and
    // the entry number is read-only.
    PatientStore::openEmptyTreatment(env.dm, *treating, *lines, 1);
    QCOMPARE(treating->recordCount(), 0);
    QCOMPARE(lines->recordCount(), 0);
    for (const char* f : {"FInterID", "FEntryID", "FPatientID"})
        QVERIFY2(lines->field(lines->fieldIndex(QString::fromLatin1(f))).required, f);
    QVERIFY(lines->field(lines->fieldIndex(QStringLiteral("FEntryID"))).readOnly);
}

void TestPatientStore::newPatientTakesOverListedPictures()
{
    Env env;
    env.patient(7, QStringLiteral("Other"));
    // Pictures 3, 4 and 5 are unowned; picture 6 belongs to patient 7.
    for (int p : {3, 4, 5})
        env.picture(p, 0);
    env.picture(6, 7);
    ClientDataSet* patient = env.patientRow(-10);
    patient->append();
    // The record is posted with the unsaved key -1, which savePatient replaces with the key it
    // draws.
    patient->setValue(QStringLiteral("FInterID"), -1);
    patient->setValue(QStringLiteral("FName"), QStringLiteral("New"));
    patient->post();

    // Only the pictures named in "3,5" move to the new key. Picture 4 stays unowned, and picture 6
    // is not listed, so it keeps patient 7.
    const int key = PatientStore::savePatient(env.dm, *patient, QStringLiteral("3,5"));
    QVERIFY(key > 0);
    const QString owner = QStringLiteral("select FPatientID from t_tooth where FInterID=?");
    QCOMPARE(env.scalar(owner, {3}).toInt(), key);
    QCOMPARE(env.scalar(owner, {4}).toInt(), 0);
    QCOMPARE(env.scalar(owner, {5}).toInt(), key);
    QCOMPARE(env.scalar(owner, {6}).toInt(), 7);
}

// Another workstation changes a listed picture while the save runs: the save is tried again
// whole, the key of the failed attempt handed back and taken again.
void TestPatientStore::newPatientMeetingAnotherWorkstationIsSavedWhole()
{
    Env env;
    env.picture(3, 0);
    // A second TdmData on the same database path; the hook below uses it to change picture 3 while
    // the first save attempt is open.
    TdmData rival(env.dm.databasePath());
    dmData = &env.dm;
    DataSetProvider* provider = nullptr;
    ClientDataSet* patient = newDataSet(&env.owner, env.dm, QStringLiteral("cdsPatient"), provider,
                                        QStringLiteral("dspPatient"));
    PatientStore::openPatient(env.dm, *patient, -10);
    QList<int> keysTried;
    // The hook inserts the patient row itself and records the key of each attempt. On the first
    // attempt only, it has the second connection update picture 3.
    provider->setBeforeUpdateRecord([&](ClientDataSet& source, const DeltaRecord& d, UpdateKind,
                                        bool& applied) {
        keysTried << source.value(QStringLiteral("FInterID")).toInt();
        if (keysTried.size() == 1)
            QVERIFY(
                rival.ExcSQL(QStringLiteral("update t_tooth set FMemo='rival' where FInterID=3")));
        env.dm.updateData(source, d,
                          QStringLiteral("insert into t_patient (FInterID, FName) values "
                                         "(:FInterID, :FName)"));
        applied = true;
    });
    patient->append();
    patient->setValue(QStringLiteral("FInterID"), -1);
    patient->setValue(QStringLiteral("FName"), QStringLiteral("New"));
    patient->post();

    QCOMPARE(PatientStore::savePatient(env.dm, *patient, QStringLiteral("3")), 1);
    // Both attempts carry key 1: the first attempt's key goes back to the counter and is drawn
    // again, so FMaxID ends at 2, not 3.
    QCOMPARE(keysTried, (QList<int>{1, 1}));
    QCOMPARE(patient->value(QStringLiteral("FInterID")).toInt(), 1);
    QCOMPARE(patient->changeCount(), 0);
    QCOMPARE(env.count(QStringLiteral("select FMaxID from t_maxID where FKey='PatientID'")), 2);
    // One patient row remains, so the first attempt's insert did not stay. Picture 3 is handed to
    // key 1 and keeps the memo the second connection wrote.
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_patient")), 1);
    QCOMPARE(env.count(QStringLiteral("select FPatientID from t_tooth where FInterID=3")), 1);
    QCOMPARE(env.scalar(QStringLiteral("select FMemo from t_tooth where FInterID=3")).toString(),
             QStringLiteral("rival"));
    // The retry is silent: the presenter shows nothing.
    QVERIFY(env.presenter.shown.isEmpty());
}

void TestPatientStore::photoIsStored()
{
    Env env;
    env.patient(5, QStringLiteral("Wang"));
    ClientDataSet* patient = env.patientRow(5);
    // These bytes are no real picture, yet storePhoto must store them unchanged and set the
    // extension to .jpg. Its change must also be applied, leaving no pending edit.
    const QByteArray jpeg = QByteArrayLiteral("\xff\xd8 not really a picture \xff\xd9");
    QVERIFY(PatientStore::storePhoto(env.dm, *patient, jpeg));
    QCOMPARE(patient->changeCount(), 0);
    QCOMPARE(
        env.scalar(QStringLiteral("select FPicture from t_patient where FInterID=5")).toByteArray(),
        jpeg);
    QCOMPARE(
        env.scalar(QStringLiteral("select FFileExt from t_patient where FInterID=5")).toString(),
        QStringLiteral(".jpg"));
}

void TestPatientStore::refusedPhotoLeavesOtherChanges_data()
{
    QTest::addColumn<bool>("pendingName");
    QTest::newRow("nothing else pending") << false;
    QTest::newRow("a typed name pending") << true;
}

void TestPatientStore::refusedPhotoLeavesOtherChanges()
{
    QFETCH(bool, pendingName);
    Env env;
    env.patient(5, QStringLiteral("Wang"));
    // Patient 5 starts with a stored .bmp photo whose bytes are "old", so a rollback can be told
    // apart from a blank row.
    env.exec(QStringLiteral("update t_patient set FFileExt='.bmp', FPicture=? where FInterID=5"),
             {QByteArray("old")});
    // The database itself refuses every JPEG photo.
    env.exec(QStringLiteral("alter table t_patient add constraint ck_no_jpeg check "
                            "(FFileExt is null or FFileExt <> '.jpg')"));
    ClientDataSet* patient = env.patientRow(5);
    // Optionally leaves a typed name posted but not applied, to show that a refused photo neither
    // drops nor applies other pending edits.
    if (pendingName) {
        patient->edit();
        patient->setValue(QStringLiteral("FName"), QStringLiteral("Wang Wei"));
        patient->post();
    }

    // storePhoto reports the refusal with false and puts the row's photo fields back to .bmp and
    // "old". The pending name and a nonzero change count survive only when a name was typed, the
    // table still holds .bmp, and some message reaches the presenter.
    QVERIFY(!PatientStore::storePhoto(env.dm, *patient, QByteArray("new jpeg")));
    QCOMPARE(patient->value(QStringLiteral("FFileExt")).toString(), QStringLiteral(".bmp"));
    QCOMPARE(patient->value(QStringLiteral("FPicture")).toByteArray(), QByteArray("old"));
    QCOMPARE(patient->value(QStringLiteral("FName")).toString(),
             pendingName ? QStringLiteral("Wang Wei") : QStringLiteral("Wang"));
    QCOMPARE(patient->changeCount() > 0, pendingName);
    QCOMPARE(
        env.scalar(QStringLiteral("select FFileExt from t_patient where FInterID=5")).toString(),
        QStringLiteral(".bmp"));
    QVERIFY(!env.presenter.texts().isEmpty());
}

QTEST_MAIN(TestPatientStore)
#include "tst_patientstore.moc"
