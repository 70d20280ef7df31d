/*
 * Drives the single-patient window TfrmSeeOnePatient as a user would and checks what reaches the
 * database. Each test builds an Env on a fresh database in a temporary directory, seeds rows with
 * SQL, and opens the window on a patient key, or on -10 for a new patient. The test then works the
 * window through named child widgets: clicking buttons, committing text as an input method does,
 * setting grid cells and answering modal dialogs. Results are read back from the tables, the
 * t_maxID counters, the global CurrentPatientID, the window's datasets and the texts the
 * AnsweringPresenter recorded.
 */
#include "appstate.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dmdata.h"
#include "exifjpeg.h"
#include "imagecodec.h"
#include "patientstore.h"
#include "recordsfixture.h"
#include "seeonepatient.h"
#include "selectitem.h"
#include "testutils.h"
#include "windowmessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Sets the language row of t_sys. Env passes 1 for Chinese texts and 2 for English, as the
// messages in missingCounterRefusesTheSave show.
const QString kLanguage =
    QStringLiteral("update t_sys set FValue=? where FCatalog='common' and FKey='language'");

struct Env
{
    // Declared before dm, so the directory exists before freshDatabase builds the database in it
    // and is removed only after dm is destroyed. Members are built in declaration order, so
    // swapping the two would break both steps.
    QTemporaryDir dir;
    TdmData dm{freshDatabase(dir)};
    // Records every message the window shows and answers questions from its queue of answers. The
    // tests treat an empty queue as a no, as closeQuestions relies on.
    AnsweringPresenter presenter;

    // The language is written first and GetLanguage is called after it, so a window built later in
    // the test reads the chosen language.
    Env(int language = 1)
    {
        dm.ExcSQL(kLanguage, {QString::number(language)});
        dm.GetLanguage();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return dm.GetScular(sql, params);
    }
    // Reads any single value as an int, not only count(*): tests also use it for FPatientID or
    // FMaxID, where a null reads as 0.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return scalar(sql, params).toInt();
    }
    // FMaxID holds the next key the counter hands out: with FMaxID 41, newPatientSave stores the
    // patient as 41 and leaves 42.
    int counter(const char* key)
    {
        return scalar(QStringLiteral("select FMaxID from t_maxID where FKey=?"),
                      {QString::fromLatin1(key)})
            .toInt();
    }
    // QVERIFY here returns only from exec, not from the calling test. The test goes on after a
    // failed statement, with the failure already recorded.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        QVERIFY(dm.ExcSQL(sql, params));
    }
    void patient(int id, const QString& name)
    {
        exec(QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)"), {id, name});
    }
    // A patient of 0 marks a picture no patient owns. Position 5 and memo 'm' are fixed so a
    // hand-over can be seen to leave the memo alone.
    void picture(int id, int patient)
    {
        exec(QStringLiteral("insert into t_tooth (FInterID, FPatientID, FPositionIndex, FMemo) "
                            "values (?, ?, 5, 'm')"),
             {id, patient});
    }
    // Lines are numbered from 1 up to the given count, with FSort equal to the entry and a
    // quantity of 1. A count of 0 seeds the treatment header alone.
    void treatment(int id, int patient, const QDate& date, int lines)
    {
        exec(QStringLiteral("insert into t_treating (FInterID, FPatientID, FDate) values (?,?,?)"),
             {id, patient, date});
        for (int i = 1; i <= lines; ++i)
            exec(QStringLiteral("insert into t_medicine (FInterID, FEntryID, FSort, FPatientID, "
                                "FQty) values (?, ?, ?, ?, 1)"),
                 {id, i, i, patient});
    }
};

template <class T> T* child(QWidget& w, const char* name)
{
    // A missing child ends the whole run with qFatal rather than letting the test dereference
    // null.
    auto* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

void click(QWidget& w, const char* name)
{
    QPushButton* b = child<QPushButton>(w, name);
    // Clicking a disabled QPushButton does nothing. Without this check, a test could pass on a
    // button the user cannot press.
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// As an input method commits it, so that Chinese text arrives as typed text.
void type(QWidget& w, const char* name, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(child<QLineEdit>(w, name), &e);
}

// Closes the window and lets it be freed.
void closeWindow(QPointer<TfrmSeeOnePatient>& w)
{
    w->close();
    // close() may only queue the window's deletion. Delivering the posted DeferredDelete events
    // frees the window now, so a QPointer to it reads null and whatever the window does on going
    // away happens before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool treatmentTabsVisible(TfrmSeeOnePatient& w)
{
    // Tab 1 holds the treatment being edited and tab 2 the history. Both stay hidden while the
    // shown patient has no stored key.
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    return tabs->isTabVisible(1) && tabs->isTabVisible(2);
}

// Answers the next modal dialog of type D by running f on it.
template <class D> void whenModal(std::function<void(D*)> f)
{
    // The dialog's exec blocks the click that opened it, so the answer is queued instead. A zero
    // timer fires inside the dialog's own loop, finds the dialog as the active modal widget and
    // runs f, which must accept or reject it so the click can return. whenModal must be armed
    // before that click.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d)
            qFatal("no modal dialog");
        f(d);
    });
}

} // namespace

class tst_SeeOnePatient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newPatientSave_data();
    void newPatientSave();
    void secondSaveUpdatesTheSameRow();
    void handOverMovesMarkedPicturesInTheSave();
    void failedSaveKeepsPicturesAndHandsOutNoKeyTwice();
    void deleteAsksAndRemovesEverythingOfThePatient();
    void actsOnThePatientItShowsWhateverIsCurrent();
    void handOverIsUsedOnce_data();
    void handOverIsUsedOnce();
    void missingCounterRefusesTheSave_data();
    void missingCounterRefusesTheSave();
    void photoImport_data();
    void photoImport();
    void storedPhotoShownOnlyAsLowerCaseJpg();
    void photoDroppedIsStoredUpright();
    void refusedPhotoStoreLeavesNothingBehind();
    void closeQuestions();
    void treatmentWithThreeLines();
    void lineNumbersStayUniqueAfterDeletion();
    void failedTreatmentSaveRestoresMinusOne();
    void historyOrderEditAndDelete();
    void historyButtonsDoNothingWhenEmpty();
    void cellButtonsPickMedicineAndUnit();
    void englishWindowShowsNoChinese();
    void badInputIsRefused();
    void dictionaryChangeReloadsLookups();
};

void tst_SeeOnePatient::newPatientSave_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<int>("yearsBack");
    // With an age of 30 the birthday falls 30 years back; with no age typed it falls in the
    // current year.
    QTest::newRow("age 30") << QStringLiteral("30") << 30;
    QTest::newRow("no age") << QString() << 0;
}

void tst_SeeOnePatient::newPatientSave()
{
    QFETCH(QString, age);
    QFETCH(int, yearsBack);
    Env env;
    // Setting FMaxID to 41 makes the counter hand out 41 for this patient.
    env.exec(QStringLiteral("update t_maxID set FMaxID=41 where FKey='PatientID'"));
    QPointer w = new TfrmSeeOnePatient(env.dm, -10);
    // The window makes its patient current at once, even before it has a key; photo import stays
    // off until the patient is stored.
    QCOMPARE(CurrentPatientID, -10);
    QVERIFY(!treatmentTabsVisible(*w));
    QVERIFY(!child<QPushButton>(*w, "btnImport")->isEnabled());
    type(*w, "edtName", QStringLiteral("王小明"));
    if (!age.isEmpty())
        child<QSpinBox>(*w, "spnAge")->setValue(age.toInt());
    click(*w, "btnSave");

    // A clean save shows no message. The patient is stored under 41 with its create date and first
    // treating date set to today, and the counter moves to 42.
    QCOMPARE(env.presenter.texts(), QStringList());
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_patient")), 1);
    QCOMPARE(env.scalar(QStringLiteral("select FName from t_patient where FInterID=41")).toString(),
             QStringLiteral("王小明"));
    const QDate birthday = env.scalar(QStringLiteral("select FBirthday from t_patient")).toDate();
    QCOMPARE(birthday.year(), QDate::currentDate().year() - yearsBack);
    QCOMPARE(env.scalar(QStringLiteral("select FCreateDate from t_patient")).toDate(),
             QDate::currentDate());
    QCOMPARE(env.scalar(QStringLiteral("select FFirst_Treating_Date from t_patient")).toDate(),
             QDate::currentDate());
    QCOMPARE(env.counter("PatientID"), 42);
    // Once stored, the patient becomes current and the treatment tabs and photo import open up.
    QCOMPARE(CurrentPatientID, 41);
    QVERIFY(treatmentTabsVisible(*w));
    QVERIFY(child<QPushButton>(*w, "btnImport")->isEnabled());
    closeWindow(w);
    // Closing after the save asks nothing, since no change is pending.
    QVERIFY(env.presenter.texts().isEmpty());
}

void tst_SeeOnePatient::secondSaveUpdatesTheSameRow()
{
    Env env;
    QPointer w = new TfrmSeeOnePatient(env.dm, -10);
    type(*w, "edtName", QStringLiteral("Ann"));
    click(*w, "btnSave");
    // This second save, after a later edit, must update row 1 rather than insert again. On a fresh
    // database the first save took key 1, and the counter stays at 2.
    type(*w, "edtMobile", QStringLiteral("13900001111"));
    click(*w, "btnSave");
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_patient")), 1);
    QCOMPARE(
        env.scalar(QStringLiteral("select FMobile from t_patient where FInterID=1")).toString(),
        QStringLiteral("13900001111"));
    QCOMPARE(env.counter("PatientID"), 2);
    closeWindow(w);
}

void tst_SeeOnePatient::handOverMovesMarkedPicturesInTheSave()
{
    Env env;
    for (int k : {3, 7, 9})
        env.picture(k, 0);
    // The third argument lists the pictures to hand to the patient on its first save: 3 and 7 move
    // and keep memo 'm', while 9 stays unowned.
    QPointer w = new TfrmSeeOnePatient(env.dm, -10, QStringLiteral("3,7"));
    type(*w, "edtName", QStringLiteral("Bo"));
    click(*w, "btnSave");
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_tooth where FPatientID=1 and "
                                      "FInterID in (3, 7) and FMemo='m'")),
             2);
    QCOMPARE(env.count(QStringLiteral("select FPatientID from t_tooth where FInterID=9")), 0);
    // A later save does not repeat the hand-over.
    env.picture(11, 0);
    // Picture 3 is unowned again and picture 11 is new; the second save must leave both alone.
    env.exec(QStringLiteral("update t_tooth set FPatientID=0 where FInterID=3"));
    type(*w, "edtQQ", QStringLiteral("1"));
    click(*w, "btnSave");
    QCOMPARE(env.count(QStringLiteral("select FPatientID from t_tooth where FInterID=3")), 0);
    closeWindow(w);
}

void tst_SeeOnePatient::failedSaveKeepsPicturesAndHandsOutNoKeyTwice()
{
    Env env;
    env.picture(3, 0);
    env.picture(7, 0);
    // Another workstation's row already holds the key the counter offers.
    env.patient(1, QStringLiteral("other"));
    QPointer w = new TfrmSeeOnePatient(env.dm, -10, QStringLiteral("3,7"));
    type(*w, "edtName", QStringLiteral("Cy"));
    click(*w, "btnSave");
    QCOMPARE(env.presenter.shown.size(), 1); // the failure is reported
    // After the failed insert the pictures stay unowned and the counter is back at 1, so no key is
    // used up. The row's key returns to the unsaved -1 and the treatment tabs stay hidden.
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_tooth where FPatientID=0")), 2);
    QCOMPARE(env.counter("PatientID"), 1);
    QCOMPARE(w->cdsPatient->value(QStringLiteral("FInterID")).toInt(), -1);
    QVERIFY(!treatmentTabsVisible(*w));

    // Moving the counter past the clash lets the retry store the patient as 5. The hand-over list
    // outlived the failure, so both pictures now belong to 5 and the counter reaches 6.
    env.exec(QStringLiteral("update t_maxID set FMaxID=5 where FKey='PatientID'"));
    click(*w, "btnSave");
    QCOMPARE(env.scalar(QStringLiteral("select FName from t_patient where FInterID=5")).toString(),
             QStringLiteral("Cy"));
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_tooth where FPatientID=5")), 2);
    QCOMPARE(env.counter("PatientID"), 6);
    closeWindow(w);
}

void tst_SeeOnePatient::deleteAsksAndRemovesEverythingOfThePatient()
{
    Env env;
    // Two patients, each with a picture (50 and 60), a treatment (500 and 600) and two
    // prescription lines, so the check can show the delete touches only patient 5.
    for (int p : {5, 6}) {
        env.patient(p, p == 5 ? QStringLiteral("李四") : QStringLiteral("other"));
        env.picture(p * 10, p);
        env.treatment(p * 100, p, QDate(2026, 1, 2), 2);
    }
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // The first answer refuses: the question names the patient, nothing is deleted and the window
    // stays open.
    env.presenter.answers << QMessageBox::No;
    click(*w, "btnDelete");
    QCOMPARE(env.presenter.texts().last(),
             QStringLiteral("删除当前[李四]病例，将同时删除与该病例关联的牙齿照片！是否要删除?"));
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_patient")), 2);
    QVERIFY(w);

    // On yes the window deletes itself. The deferred deletes must be flushed before the QPointer
    // turns null, and CurrentPatientID is reset to -1.
    env.presenter.answers << QMessageBox::Yes;
    click(*w, "btnDelete");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    QCOMPARE(CurrentPatientID, -1);
    QCOMPARE(env.presenter.shown.size(), 2); // no save question on the way out
    // Each entry completes "select count(*) from ...=?", for example "select count(*) from t_tooth
    // where FPatientID=?". Every table must hold no rows of patient 5 and still hold rows of
    // patient 6.
    for (const char* table : {"t_patient where FInterID", "t_tooth where FPatientID",
                              "t_medicine where FPatientID", "t_treating where FPatientID"}) {
        const QString sql = QStringLiteral("select count(*) from %1=?").arg(QLatin1String(table));
        QCOMPARE(env.count(sql, {5}), 0);
        QVERIFY(env.count(sql, {6}) > 0);
    }
}

void tst_SeeOnePatient::actsOnThePatientItShowsWhateverIsCurrent()
{
    Env env;
    for (int p : {5, 6}) {
        env.patient(p, p == 5 ? QStringLiteral("张三") : QStringLiteral("other"));
        env.picture(p * 10, p);
        env.treatment(p * 100, p, QDate(2026, 1, 2), 1);
    }
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // The main window's find makes patient 6 current and leaves this window showing 5.
    CurrentPatientID = 6;

    // Refresh reloads the history of the shown patient 5, not of the current patient 6: one
    // treatment with one line.
    click(*w, "btnRefresh");
    QCOMPARE(w->cdsFangAnList->recordCount(), 1);
    QCOMPARE(w->cdsFangAnList->value(QStringLiteral("FPatientID")).toInt(), 5);
    QCOMPARE(w->cdsMedicineFangAn->recordCount(), 1);

    // A new treatment with one added line is saved under patient 5, which then has two lines in
    // t_medicine counting the seeded one.
    QTest::keyClicks(child<QPlainTextEdit>(*w, "memTreatment"), QStringLiteral("scaling"));
    click(*w, "btnAddMedicine");
    click(*w, "btnSaveTreatment");
    QCOMPARE(env.presenter.texts(), QStringList());
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_treating where FPatientID=5 and "
                                      "FTreating='scaling'")),
             1);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FPatientID=5")), 2);

    env.presenter.answers << QMessageBox::Yes;
    click(*w, "btnDelete");
    // Only the delete question appears, and it names patient 5.
    QCOMPARE(env.presenter.texts(),
             QStringList{QStringLiteral(
                 "删除当前[张三]病例，将同时删除与该病例关联的牙齿照片！是否要删除?")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    // Patient 6 keeps exactly its one row in each table, and picture 60 still belongs to 6.
    const QList<std::pair<const char*, int>> rowsOf6{{"t_patient where FInterID", 1},
                                                     {"t_tooth where FPatientID", 1},
                                                     {"t_medicine where FPatientID", 1},
                                                     {"t_treating where FPatientID", 1}};
    for (const auto& [table, rows] : rowsOf6) {
        const QString sql = QStringLiteral("select count(*) from %1=?").arg(QLatin1String(table));
        QCOMPARE(env.count(sql, {5}), 0);
        QCOMPARE(env.count(sql, {6}), rows);
    }
    QCOMPARE(env.count(QStringLiteral("select FPatientID from t_tooth where FInterID=60")), 6);
    QCOMPARE(CurrentPatientID, 6); // still the patient the find chose
}

void tst_SeeOnePatient::handOverIsUsedOnce_data()
{
    QTest::addColumn<bool>("firstSaved");
    QTest::newRow("after the first patient's save") << true;
    QTest::newRow("re-initialised before any save") << false;
}

void tst_SeeOnePatient::handOverIsUsedOnce()
{
    QFETCH(bool, firstSaved);
    Env env;
    for (int k : {3, 7})
        env.picture(k, 0);
    QPointer w = new TfrmSeeOnePatient(env.dm, -10, QStringLiteral("3,7"));
    // Whether or not the first patient was saved, InitPatientData(-10) starts a new patient that
    // must not take the listed pictures. P2 gets key 2 after P1, or key 1 if P1 was never saved,
    // and owns no picture.
    if (firstSaved) {
        type(*w, "edtName", QStringLiteral("P1"));
        click(*w, "btnSave");
    }
    w->InitPatientData(-10);
    type(*w, "edtName", QStringLiteral("P2"));
    click(*w, "btnSave");
    QCOMPARE(env.presenter.texts(), QStringList());
    const int second = env.count(QStringLiteral("select FInterID from t_patient where FName='P2'"));
    QCOMPARE(second, firstSaved ? 2 : 1);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_tooth where FPatientID=?"), {second}),
             0);
    // The pictures stay where the first save (or nobody) put them.
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_tooth where FPatientID=?"),
                       {firstSaved ? 1 : 0}),
             2);
    closeWindow(w);
}

void tst_SeeOnePatient::missingCounterRefusesTheSave_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("rowDeleted");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");
    // Each counter is tested empty and deleted, with Chinese (language 1) and English (language 2)
    // messages crossed between the rows.
    QTest::newRow("PatientID empty")
        << QStringLiteral("PatientID") << false << 1
        << QStringLiteral("编号计数器[PatientID]在 t_maxID 中缺失或为空，未保存任何内容！");
    QTest::newRow("PatientID deleted")
        << QStringLiteral("PatientID") << true << 2
        << QStringLiteral("The key counter [PatientID] is missing or empty in t_maxID; nothing "
                          "was saved!");
    QTest::newRow("TreatingID empty")
        << QStringLiteral("TreatingID") << false << 2
        << QStringLiteral("The key counter [TreatingID] is missing or empty in t_maxID; nothing "
                          "was saved!");
    QTest::newRow("TreatingID deleted")
        << QStringLiteral("TreatingID") << true << 1
        << QStringLiteral("编号计数器[TreatingID]在 t_maxID 中缺失或为空，未保存任何内容！");
}

void tst_SeeOnePatient::missingCounterRefusesTheSave()
{
    QFETCH(QString, counter);
    QFETCH(bool, rowDeleted);
    QFETCH(int, language);
    QFETCH(QString, message);
    Env env(language);
    env.patient(5, QStringLiteral("Oa"));
    // The counter row is either removed or has its FMaxID set to null; both must refuse the save
    // in the same way.
    env.exec(rowDeleted ? QStringLiteral("delete from t_maxID where FKey=?")
                        : QStringLiteral("update t_maxID set FMaxID=null where FKey=?"),
             {counter});
    const bool patient = counter == QLatin1String("PatientID");
    // A missing patient counter is met by saving a new patient; a missing treatment counter is met
    // by saving a treatment for stored patient 5.
    QPointer w = new TfrmSeeOnePatient(env.dm, patient ? -10 : 5);
    // Collects the log lines written during the save, so the report can be checked in the log as
    // well as on screen.
    LogCatcher log;
    if (patient) {
        type(*w, "edtName", QStringLiteral("Pb"));
        click(*w, "btnSave");
    } else {
        QTest::keyClicks(child<QPlainTextEdit>(*w, "memTreatment"), QStringLiteral("x"));
        click(*w, "btnAddMedicine");
        click(*w, "btnSaveTreatment");
    }
    // Exactly the one message is shown, and it is also logged with the reported-error prefix.
    QCOMPARE(env.presenter.texts(), QStringList{message});
    QVERIFY2(log.lines.contains(QStringLiteral("quillbrook.records: reported error: ") + message),
             qPrintable(log.lines.join(QLatin1Char('\n'))));
    // Nothing is written: only the seeded patient remains, with no treatment or line, and the
    // counter row is neither recreated nor filled.
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_patient")), 1);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_treating")), 0);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine")), 0);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_maxID where FKey=?"), {counter}),
             rowDeleted ? 0 : 1);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_maxID where FKey=? and FMaxID is "
                                      "not null"),
                       {counter}),
             0);
    // The window's keys go back to -1, and for a new patient the treatment tabs stay hidden.
    if (patient) {
        QCOMPARE(w->cdsPatient->value(QStringLiteral("FInterID")).toInt(), -1);
        QVERIFY(!treatmentTabsVisible(*w));
    } else {
        QCOMPARE(w->cdsTreating->value(QStringLiteral("FInterID")).toInt(), -1);
        QCOMPARE(w->cdsMedicine->value(QStringLiteral("FInterID")).toInt(), -1);
    }
    // Pending edits are dropped so closing finds nothing to ask about.
    w->cdsPatient->cancelUpdates();
    w->cdsTreating->cancelUpdates();
    w->cdsMedicine->cancelUpdates();
    closeWindow(w);
}

void tst_SeeOnePatient::photoImport_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: stored
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(200, 40, 40));
    QTest::newRow("BMP in capitals")
        << QStringLiteral("photo.BMP") << codec::encodeBmp(image) << QString();
    QTest::newRow("jpg") << QStringLiteral("photo.jpg") << codec::encodeJpeg(image, 95)
                         << QString();
    // A PNG and an unreadable .jpg both end in the load-failure message. A missing file, for which
    // no bytes are written, gives a different message.
    QTest::newRow("png refused") << QStringLiteral("photo.png") << QByteArray("\x89PNG\r\n")
                                 << QStringLiteral("加载所选文件失败！");
    QTest::newRow("broken jpg") << QStringLiteral("broken.jpg") << QByteArray(300, 'x')
                                << QStringLiteral("加载所选文件失败！");
    QTest::newRow("missing file") << QStringLiteral("gone.jpg") << QByteArray()
                                  << QStringLiteral("所选的文件不存在或格式错误！");
    // Sparse: refused by its size, never read.
    QTest::newRow("too big") << QStringLiteral("huge.jpg") << QByteArray("sparse")
                             << QStringLiteral("加载所选文件失败！");
}

void tst_SeeOnePatient::photoImport()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Env env;
    env.patient(5, QStringLiteral("Di"));
    const QString path = env.dir.filePath(fileName);
    // Empty bytes leave the file unwritten, which is the missing-file case. "sparse" grows the
    // file to one byte over kMaxFileBytes without writing content.
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (bytes == "sparse")
            QVERIFY(f.resize(codec::kMaxFileBytes + 1));
        else
            f.write(bytes);
    }
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    QString offeredFilter;
    // The file dialog is replaced by a hook that records the filter offered and returns the
    // prepared path.
    w->openPhotoDialog = [&](const QString& filter) {
        offeredFilter = filter;
        return path;
    };
    click(*w, "btnImport");
    QCOMPARE(offeredFilter,
             QStringLiteral("jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp|全部文件|*.*"));
    const QVariant stored = env.scalar(QStringLiteral("select FPicture from t_patient"));
    if (message.isEmpty()) {
        QCOMPARE(env.presenter.texts(), QStringList());
        // Whatever format came in, the stored bytes must equal the decoded image re-encoded as
        // JPEG at quality 50. The decode hint is the last four characters lowered, so "photo.BMP"
        // gives ".bmp".
        const QImage original = codec::decodeByHint(bytes, fileName.right(4).toLower());
        QCOMPARE(stored.toByteArray(), codec::encodeJpeg(original, 50));
        QCOMPARE(env.scalar(QStringLiteral("select FFileExt from t_patient")).toString(),
                 QStringLiteral(".jpg"));
        QVERIFY(!child<QLabel>(*w, "imgPatient")->pixmap().isNull());
    } else {
        QCOMPARE(env.presenter.texts(), QStringList{message});
        // On refusal only the message appears and no photo is stored.
        QVERIFY(stored.isNull());
    }
    closeWindow(w);
}

// A phone photo dropped on the photo: stored as the phone meant it to be seen.
void tst_SeeOnePatient::photoDroppedIsStoredUpright()
{
    Env env;
    env.patient(5, QStringLiteral("Di"));
    const QImage upright = exifjpeg::quadrants(64, 48);
    const QString path = env.dir.filePath(QStringLiteral("IMG_0003.JPEG"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file holds the image in turned form. Only by honouring its orientation can the store get
    // back the upright size and colours checked below.
    f.write(exifjpeg::storedTurned(codec::encodeJpeg(upright, 95), 6));
    f.close();
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    QLabel* photo = child<QLabel>(*w, "imgPatient");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(photo, &enter);
    // The drag enter must be accepted, or the drop would not reach the photo.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(photo, &drop);
    // QTRY_VERIFY polls, so a store carried out later from the event loop is still seen.
    QTRY_VERIFY(!env.scalar(QStringLiteral("select FPicture from t_patient")).isNull());
    const QImage stored = codec::decodeJpeg(
        env.scalar(QStringLiteral("select FPicture from t_patient")).toByteArray());
    // The stored photo has the same 64x48 size and quadrant colours within 24 of the upright
    // image, so the turn was applied and only JPEG loss differs.
    QCOMPARE(stored.size(), upright.size());
    QVERIFY(exifjpeg::sameColours(exifjpeg::quadrantColours(stored),
                                  exifjpeg::quadrantColours(upright), 24));
    QCOMPARE(env.presenter.texts(), QStringList());
    closeWindow(w);
}

void tst_SeeOnePatient::storedPhotoShownOnlyAsLowerCaseJpg()
{
    Env env;
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::green);
    const QByteArray jpeg = codec::encodeJpeg(image, 50);
    env.exec(QStringLiteral("insert into t_patient (FInterID, FName, FPicture, FFileExt) values "
                            "(5, 'a', ?, '.jpg')"),
             {jpeg});
    env.exec(QStringLiteral("insert into t_patient (FInterID, FName, FPicture, FFileExt) values "
                            "(6, 'b', ?, '.JPG')"),
             {jpeg});
    // The window writes the shown photo next to the executable as patient.jpg. The file is removed
    // first so a copy from an earlier run cannot pass the check.
    const QString written = QCoreApplication::applicationDirPath() + QStringLiteral("/patient.jpg");
    QFile::remove(written);
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    auto* view = child<QLabel>(*w, "imgPatient");
    QVERIFY(!view->pixmap().isNull());
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is written byte for byte as stored.
    QCOMPARE(file.readAll(), jpeg);
    // Patient 6 holds the same JPEG under '.JPG', which the window does not show.
    w->InitPatientData(6);
    QVERIFY(view->pixmap().isNull());
    closeWindow(w);
}

void tst_SeeOnePatient::refusedPhotoStoreLeavesNothingBehind()
{
    Env env;
    env.patient(5, QStringLiteral("Qa"));
    // The database turns every photo down.
    env.exec(QStringLiteral("alter table t_patient add constraint ck_no_photo check (FFileExt is "
                            "null)"));
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(Qt::blue);
    const QString path = env.dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(codec::encodeJpeg(image, 90));
    }
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    w->openPhotoDialog = [&](const QString&) { return path; };
    click(*w, "btnImport");
    QCOMPARE(env.presenter.shown.size(), 2); // the store's error, then the refusal
    QCOMPARE(env.presenter.texts().last(), QStringLiteral("加载所选文件失败！"));
    QVERIFY(env.scalar(QStringLiteral("select FPicture from t_patient")).isNull());
    QVERIFY(child<QLabel>(*w, "imgPatient")->pixmap().isNull());
    // The window's row is rolled back with it: no photo in the dataset and a change count of 0.
    QVERIFY(w->cdsPatient->value(QStringLiteral("FPicture")).isNull());
    QCOMPARE(w->cdsPatient->changeCount(), 0);
    closeWindow(w);
    QCOMPARE(env.presenter.shown.size(), 2); // nothing left to offer for saving
}

void tst_SeeOnePatient::closeQuestions()
{
    Env env;
    env.patient(5, QStringLiteral("Ed"));
    const QString first = QStringLiteral("病人资料已修改，是否保存？");
    const QString second = QStringLiteral("病历资料已修改，是否保存？");
    {
        // An untouched new-patient window closes without a question.
        QPointer w = new TfrmSeeOnePatient(env.dm, -10);
        closeWindow(w);
        QCOMPARE(env.presenter.texts(), QStringList());
    }
    {
        QPointer w = new TfrmSeeOnePatient(env.dm, -10);
        // Typing a name raises the patient save question; with no answer queued, nothing is
        // stored.
        type(*w, "edtName", QStringLiteral("x"));
        closeWindow(w);
        QCOMPARE(env.presenter.texts(), QStringList{first});
        QCOMPARE(env.count(QStringLiteral("select count(*) from t_patient")), 1); // answered no
    }
    env.presenter.shown.clear();
    {
        QPointer w = new TfrmSeeOnePatient(env.dm, 5);
        // A stored patient switched to a new patient is asked about too, although nothing was
        // typed.
        w->InitPatientData(-10);
        closeWindow(w);
        QCOMPARE(env.presenter.texts(), QStringList{first});
    }
    env.presenter.shown.clear();
    {
        // A treatment typed for a stored patient: asked, and stored on yes.
        QPointer w = new TfrmSeeOnePatient(env.dm, 5);
        QTest::keyClicks(child<QPlainTextEdit>(*w, "memDescription"), QStringLiteral("caries"));
        env.presenter.answers << QMessageBox::Yes;
        closeWindow(w);
        QCOMPARE(env.presenter.texts(), QStringList{second});
        QCOMPARE(env.scalar(QStringLiteral("select FDescription from t_treating where "
                                           "FPatientID=5"))
                     .toString(),
                 QStringLiteral("caries"));
    }
}

void tst_SeeOnePatient::treatmentWithThreeLines()
{
    Env env;
    env.patient(5, QStringLiteral("Fa"));
    // The treatment counter is set to 17 so the saved treatment takes key 17.
    env.exec(QStringLiteral("update t_maxID set FMaxID=17 where FKey='TreatingID'"));
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    QTest::keyClicks(child<QPlainTextEdit>(*w, "memTreatment"), QStringLiteral("fill 16"));
    auto* grid = child<DataGrid>(*w, "cxGrid1");
    for (int i = 0; i < 3; ++i) {
        click(*w, "btnAddMedicine");
        QVERIFY(grid->model()->setData(grid->model()->index(i, 3), QStringLiteral("%1.5").arg(i)));
    }
    click(*w, "btnSaveTreatment");
    QCOMPARE(env.presenter.texts(), QStringList());
    QCOMPARE(env.counter("TreatingID"), 18);
    QCOMPARE(env.scalar(QStringLiteral("select FTreating from t_treating where FInterID=17 and "
                                       "FPatientID=5"))
                 .toString(),
             QStringLiteral("fill 16"));
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FInterID=17 and "
                                      "FPatientID=5 and FEntryID between 1 and 3")),
             3);
    // The dose is kept with two decimals, so 2.5 reads back as 2.50.
    QCOMPARE(env.scalar(QStringLiteral("select cast(FQty as varchar(20)) from t_medicine where "
                                       "FEntryID=3"))
                 .toString(),
             QStringLiteral("2.50"));

    // A line added later is inserted alone; the key and the counter stay.
    click(*w, "btnAddMedicine");
    click(*w, "btnSaveTreatment");
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FInterID=17")), 4);
    // The added line is entry 4 and has no dose.
    QCOMPARE(env.count(QStringLiteral("select FEntryID from t_medicine where FInterID=17 and "
                                      "FQty is null")),
             4);
    QCOMPARE(env.counter("TreatingID"), 18);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_treating")), 1);
    closeWindow(w);
}

void tst_SeeOnePatient::lineNumbersStayUniqueAfterDeletion()
{
    // A leap-day reference date two years back lands on 28 February, since 2026 has no 29th.
    QCOMPARE(PatientStore::birthdayForAge(2, QDate(2028, 2, 29)), QDate(2026, 2, 28));
    Env env;
    env.patient(5, QStringLiteral("Ga"));
    env.treatment(8, 5, QDate(2026, 3, 1), 3);
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // Editing the history loads treatment 8 and its three lines into the grid.
    click(*w, "btnEditHistory");
    auto* grid = child<DataGrid>(*w, "cxGrid1");
    QCOMPARE(grid->model()->rowCount(), 3);
    // Remove line 3 (the highest) and add one: it must not take number 3 again.
    w->cdsMedicine->setRecNo(2);
    click(*w, "btnDeleteMedicine");
    w->cdsMedicine->setRecNo(0);
    click(*w, "btnDeleteMedicine");
    click(*w, "btnAddMedicine");
    // The new line takes 4, above the deleted 3, and not the remaining highest 2 plus one.
    QCOMPARE(w->cdsMedicine->value(QStringLiteral("FEntryID")).toInt(), 4);
    click(*w, "btnSaveTreatment");
    QCOMPARE(env.presenter.texts(), QStringList());
    // Saving leaves entries 2 and 4 in the table.
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FInterID=8")), 2);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FInterID=8 and "
                                      "FEntryID in (2, 4)")),
             2);
    closeWindow(w);
}

void tst_SeeOnePatient::failedTreatmentSaveRestoresMinusOne()
{
    Env env;
    env.patient(5, QStringLiteral("Ha"));
    env.treatment(1, 6, QDate(2026, 1, 1), 0); // holds the key the counter offers
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    QTest::keyClicks(child<QPlainTextEdit>(*w, "memTreatment"), QStringLiteral("x"));
    click(*w, "btnAddMedicine");
    click(*w, "btnSaveTreatment");
    // One error message is shown. The treatment counter is back at 1, no line is written, and both
    // datasets return to key -1.
    QCOMPARE(env.presenter.shown.size(), 1);
    QCOMPARE(env.counter("TreatingID"), 1);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine")), 0);
    QCOMPARE(w->cdsTreating->value(QStringLiteral("FInterID")).toInt(), -1);
    QCOMPARE(w->cdsMedicine->value(QStringLiteral("FInterID")).toInt(), -1);

    // With the counter at 2, the same pending treatment saves as 2 and the counter moves to 3.
    env.exec(QStringLiteral("update t_maxID set FMaxID=2 where FKey='TreatingID'"));
    click(*w, "btnSaveTreatment");
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FInterID=2")), 1);
    QCOMPARE(env.counter("TreatingID"), 3);
    closeWindow(w);
}

void tst_SeeOnePatient::historyOrderEditAndDelete()
{
    Env env;
    env.patient(5, QStringLiteral("Ia"));
    // Treatments 3 and 8 share a date and 9 is older; treatment 4 belongs to patient 6.
    env.treatment(3, 5, QDate(2026, 5, 1), 2);
    env.treatment(8, 5, QDate(2026, 5, 1), 1);
    env.treatment(9, 5, QDate(2025, 1, 1), 1);
    env.treatment(4, 6, QDate(2026, 6, 1), 1);
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    ClientDataSet* list = w->cdsFangAnList;
    QList<int> order;
    for (int r = 0; r < list->recordCount(); ++r)
        order << list->value(r, list->fieldIndex(QStringLiteral("FInterID"))).toInt();
    // Newest date first, higher key first on equal dates, and patient 6 left out.
    QCOMPARE(order, (QList<int>{8, 3, 9}));
    // The lines grid follows the history cursor: row 0 (treatment 8) has one line and row 1
    // (treatment 3) has two.
    QCOMPARE(w->cdsMedicineFangAn->recordCount(), 1);
    list->setRecNo(1);
    QCOMPARE(w->cdsMedicineFangAn->recordCount(), 2); // follows the cursor

    // Editing opens treatment 3, the current history row, on tab 1 with its two lines.
    click(*w, "btnEditHistory");
    QCOMPARE(child<QTabWidget>(*w, "PageControl1")->currentIndex(), 1);
    QCOMPARE(w->cdsTreating->value(QStringLiteral("FInterID")).toInt(), 3);
    QCOMPARE(w->cdsMedicine->recordCount(), 2);
    // Dates read as Chinese dates do.
    QCOMPARE(child<QDateEdit>(*w, "dtpDate")->text(), QStringLiteral("2026-05-01"));

    env.presenter.answers << QMessageBox::Yes;
    // The delete question names the treatment by its date. Deleting removes treatment 3 and its
    // two lines, leaving the three lines of 8, 9 and 4 and two history rows.
    click(*w, "btnDeleteHistory");
    QVERIFY(env.presenter.texts().last().startsWith(QStringLiteral("是否删除[")));
    QVERIFY2(env.presenter.texts().last().contains(QStringLiteral("2026-05-01")),
             qPrintable(env.presenter.texts().last()));
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_treating where FInterID=3")), 0);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine where FInterID=3")), 0);
    QCOMPARE(env.count(QStringLiteral("select count(*) from t_medicine")), 3);
    QCOMPARE(list->recordCount(), 2);
    // Drops the edit left open on treatment 3 so closing asks nothing.
    w->cdsTreating->cancelUpdates();
    closeWindow(w);
}

void tst_SeeOnePatient::historyButtonsDoNothingWhenEmpty()
{
    Env env;
    env.patient(5, QStringLiteral("Ja"));
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // Both buttons stay enabled with no history, since click checks that, but neither one asks
    // anything or switches tabs.
    click(*w, "btnEditHistory");
    click(*w, "btnDeleteHistory");
    QCOMPARE(env.presenter.texts(), QStringList());
    QCOMPARE(child<QTabWidget>(*w, "PageControl1")->currentIndex(), 0);
    closeWindow(w);
}

void tst_SeeOnePatient::cellButtonsPickMedicineAndUnit()
{
    Env env;
    env.patient(5, QStringLiteral("Ka"));
    // A medicine (type 5) and a unit (type 4) in the dictionary, with keys 20 and 21.
    env.exec(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) values "
                            "(20, 5, 'Amoxicillin', 1)"));
    env.exec(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) values "
                            "(21, 4, 'mg', 1)"));
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // Shown so the grid is laid out and cellButtonRect gives a real place to click.
    w->show();
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
    click(*w, "btnAddMedicine");
    auto* grid = child<DataGrid>(*w, "cxGrid1");
    // Clicks the cell button of the first row in the given column.
    const auto press = [grid](int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellButtonRect(0, column).center());
    };
    int askedType = 0;
    // The picker's answer is armed before the press that opens it; the answer records which
    // dictionary type was asked for and picks 20.
    whenModal<TfrmSelectItem>([&askedType](TfrmSelectItem* d) {
        askedType = d->FInfoType;
        d->FSelectedInterID = 20;
        d->accept();
    });
    press(1);
    QCOMPARE(askedType, 5);
    whenModal<TfrmSelectItem>([&askedType](TfrmSelectItem* d) {
        askedType = d->FInfoType;
        d->FSelectedInterID = 21;
        d->accept();
    });
    // Column 2 asks for units and takes 21.
    press(2);
    QCOMPARE(askedType, 4);
    // Closing the picker without a choice changes nothing.
    whenModal<TfrmSelectItem>([](TfrmSelectItem* d) { d->reject(); });
    press(1);
    // The rejected picker kept 20 and 21, and the grid shows their names.
    QCOMPARE(w->cdsMedicine->value(QStringLiteral("FMedicine")).toInt(), 20);
    QCOMPARE(w->cdsMedicine->value(QStringLiteral("FUnitID")).toInt(), 21);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Amoxicillin"));
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("mg"));
    // Drops the unsaved treatment and line so closing asks nothing.
    w->cdsTreating->cancelUpdates();
    w->cdsMedicine->cancelUpdates();
    closeWindow(w);
}

void tst_SeeOnePatient::englishWindowShowsNoChinese()
{
    // Language 2 gives English; FSexID 2 must show as Female.
    Env env(2);
    env.patient(5, QStringLiteral("Lee"));
    env.exec(QStringLiteral("update t_patient set FSexID=2 where FInterID=5"));
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // True for any character in the CJK Unified Ideographs block, 0x4E00 to 0x9FFF.
    const auto hasChinese = [](const QString& s) {
        for (QChar c : s)
            if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
                return true;
        return false;
    };
    // Gathers every text the window builds: title, labels, buttons, tab titles, grid headers,
    // actions and sex choices.
    QStringList texts{w->windowTitle()};
    for (auto* l : w->findChildren<QLabel*>())
        texts << l->text();
    for (auto* b : w->findChildren<QPushButton*>())
        texts << b->text();
    for (auto* t : w->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
    for (auto* g : w->findChildren<DataGrid*>())
        for (int i = 0; i < g->columnCount(); ++i)
            texts << g->model()->headerData(i, Qt::Horizontal).toString();
    for (auto* a : w->findChildren<QAction*>())
        texts << a->text();
    auto* sex = child<QComboBox>(*w, "cmbSex");
    for (int i = 0; i < sex->count(); ++i)
        texts << sex->itemText(i);
    for (const QString& t : texts)
        QVERIFY2(!hasChinese(t), qPrintable(t));
    QCOMPARE(sex->currentText(), QStringLiteral("Female"));
    QCOMPARE(child<QTabWidget>(*w, "PageControl1")->tabText(2),
             QStringLiteral("Treatment History"));
    closeWindow(w);
}

void tst_SeeOnePatient::badInputIsRefused()
{
    Env env;
    env.patient(5, QStringLiteral("Ma"));
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // An age beyond the range cannot be typed.
    auto* age = child<QSpinBox>(*w, "spnAge");
    age->selectAll();
    QTest::keyClicks(age, QStringLiteral("150"));
    QVERIFY(age->value() <= 100);
    // Text longer than its column is cut at the column's length.
    auto* allergy = child<QPlainTextEdit>(*w, "memAllergy");
    allergy->setPlainText(QString(1200, QLatin1Char('a')));
    // The row gets 1000 of the 1200 characters, and the name box takes at most 200.
    QCOMPARE(w->cdsPatient->value(QStringLiteral("FNouse_Medicine")).toString().size(), 1000);
    QVERIFY(child<QLineEdit>(*w, "edtName")->maxLength() == 200);
    // A dose that is no number is refused; an over-long remark is refused with a message.
    click(*w, "btnAddMedicine");
    auto* model = child<DataGrid>(*w, "cxGrid1")->model();
    // Column 3 refuses "two" and leaves the dose null; column 4 refuses 501 characters and shows
    // one message.
    QVERIFY(!model->setData(model->index(0, 3), QStringLiteral("two")));
    QVERIFY(w->cdsMedicine->value(QStringLiteral("FQty")).isNull());
    QVERIFY(!model->setData(model->index(0, 4), QString(501, QLatin1Char('r'))));
    QCOMPARE(env.presenter.shown.size(), 1);
    // Saving stores the 1000 characters that were kept.
    click(*w, "btnSave");
    QCOMPARE(
        env.scalar(QStringLiteral("select char_length(FNouse_Medicine) from t_patient")).toInt(),
        1000);
    w->cdsTreating->cancelUpdates();
    w->cdsMedicine->cancelUpdates();
    closeWindow(w);
}

void tst_SeeOnePatient::dictionaryChangeReloadsLookups()
{
    Env env;
    env.patient(5, QStringLiteral("Na"));
    QPointer w = new TfrmSeeOnePatient(env.dm, 5);
    // The medicine list count before the new dictionary entry is added.
    const int before = w->cdsMedicineList->recordCount();
    env.exec(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) values "
                            "(30, 5, 'Ibuprofen', 1)"));
    // The dictionary-changed message makes the window reload its lookups, so Ibuprofen joins the
    // medicine list.
    SendMessage(w, WM_DICTIONARY_CHANGED);
    QCOMPARE(w->cdsMedicineList->recordCount(), before + 1);
    closeWindow(w);
}

QTEST_MAIN(tst_SeeOnePatient)
#include "tst_seeonepatient.moc"
