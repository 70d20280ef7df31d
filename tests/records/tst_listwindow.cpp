/*
 * Tests the edit cycle of ListWindow through NameList, a minimal subclass over the t_subMessage
 * entries of type 7. The tests cover button states on insert and edit, saving, refusing before the
 * list and refusal by the store, inputs following the dataset's cursor, and a save that finds its
 * new key taken by another connection. Env seeds entry 900 "first", so the key query gives 901 for
 * a first insert. NameList supplies the dataset, inputs and row filling through the base class's
 * overrides, and the tests drive it only through its named buttons.
 */
#include "listwindow.h"
#include "recordsfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace {

// The smallest list window: the entries of one dictionary type, a name input and the in-use
// box; a name "refused" is turned away before it reaches the list.
class NameList : public ListWindow
{
public:
    // The base receives the query select max(FInterID)+1, which yields the key for an inserted
    // row: 901 when only 900 exists. newDataSet hands back the provider through its reference
    // argument, so the update, insert and delete statements can be set on it next.
    explicit NameList(TdmData& db)
        : ListWindow(db, QStringLiteral("select max(FInterID)+1 from t_subMessage"), nullptr,
                     Qt::Dialog)
    {
        DataSetProvider* provider = nullptr;
        list = newDataSet(this, db, QStringLiteral("cdsList"), provider, QStringLiteral("dspList"));
        provider->setUpdateStatements(
            QStringLiteral("update t_subMessage set FName=:FName,FUSE=:FUSE where "
                           "FInterID=:FInterID"),
            QStringLiteral("insert into t_subMessage(FInterID,FName,FTypeID,FUSE) "
                           "values(:FInterID,:FName,:FTypeID,:FUSE)"),
            QStringLiteral("delete from t_subMessage where FInterID=:FInterID"));
        edtName = makeInput(this, label, "lblName", QStringLiteral("Name"), "edtName");
        makeUseBox(this);
        makeButtons(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edtName);
        layout->addWidget(chkUse);
        layout->addLayout(actionRow());
        // Loads only type 7 entries ordered by key, so "first" is the current row once loading is
        // done.
        db.GetDataset(*list, QStringLiteral("select * from t_subMessage where FTypeID=7 order by "
                                            "FInterID"));
        // followList ties cursor moves of the list to showCurrent, and btnCancelClick leaves the
        // window browsing with the current row shown.
        followList(list);
        btnCancelClick();
    }
    void applyLanguage() override {}

    // Runs once, in the next fill of a row (another workstation at work).
    std::function<void()> duringFill;
    ClientDataSet* list = nullptr;
    QLabel* label = nullptr;
    QLineEdit* edtName = nullptr;

protected:
    ClientDataSet* currentList() const override { return list; }
    QList<QWidget*> inputs() const override { return {edtName, chkUse}; }
    QList<QWidget*> views() const override { return {}; }
    // Shows an empty name when the list is inactive or empty. The in-use box is only refreshed
    // when there is a row to read it from.
    void showCurrent() override
    {
        edtName->setText(hasCurrentName() ? list->value(QStringLiteral("FName")).toString()
                                          : QString());
        if (hasCurrentName())
            showUse(*list);
    }
    void clearInputs() override { edtName->clear(); }
    // Only the literal text "refused" is turned away, so the 300-character name does reach the
    // store and fails there.
    bool acceptInput(bool) override { return edtName->text() != QLatin1String("refused"); }
    void fillRow(ClientDataSet& row, bool) override
    {
        // std::exchange clears the hook before calling it, so when the save is retried and fills
        // the row again, the hook does not run a second time.
        if (duringFill)
            std::exchange(duringFill, {})();
        row.setValue(QStringLiteral("FName"), edtName->text());
        // Every row filled here belongs to type 7, so it stays in this window's list.
        row.setValue(QStringLiteral("FTypeID"), 7);
    }

private:
    // The list is empty-checked only when active, so showCurrent never reads a row that does not
    // exist.
    bool hasCurrentName() const { return list->isActive() && !list->isEmpty(); }
};

struct Env : RecordsEnv
{
    Env()
    {
        exec(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) "
                            "values (900, 7, 'first', 0)"));
    }
    // Counts stored entries with this exact name. 0 or 1 tells whether a save reached the table.
    int stored(const QString& name)
    {
        return count(QStringLiteral("select count(*) from t_subMessage where FName=?"), {name});
    }
};

void click(NameList& w, const char* name)
{
    part<QPushButton>(&w, name)->click();
}

} // namespace

class TestListWindow : public QObject
{
    Q_OBJECT

private slots:
    void saveOfTypedRow_data();
    void saveOfTypedRow();
    void movesShowTheRowUnderTheCursor();
    void keyTakenMeanwhileIsReadAgain();
};

// Each row names the button pressed, the name typed and whether the save should reach the table.
void TestListWindow::saveOfTypedRow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    QTest::newRow("new row") << "btnInsert"
                             << "second" << true;
    QTest::newRow("changed row") << "btnEdit"
                                 << "renamed" << true;
    QTest::newRow("refused before the list") << "btnInsert"
                                             << "refused" << false;
    // Longer than the column: the store fails and is reported.
    QTest::newRow("refused by the store") << "btnInsert" << QString(300, QLatin1Char('x')) << false;
}

// While inputs are open, Prior is disabled and only the button of the running action is enabled. A
// save that stores closes the inputs and clears FAction. A refused one keeps them open with the
// typed name. In every case the dataset is left with no pending change.
void TestListWindow::saveOfTypedRow()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(bool, stored);
    Env env;
    NameList w(env.dm);
    const bool inserting = action == QLatin1String("btnInsert");
    click(w, qPrintable(action));
    QCOMPARE(w.FAction, inserting ? QStringLiteral("insert") : QStringLiteral("edit"));
    QVERIFY(w.edtName->isEnabled());
    QVERIFY(!part<QPushButton>(&w, "btnPrior")->isEnabled());
    QCOMPARE(part<QPushButton>(&w, "btnInsert")->isEnabled(), inserting);
    QCOMPARE(part<QPushButton>(&w, "btnEdit")->isEnabled(), !inserting);
    w.edtName->setText(name);
    part<QCheckBox>(&w, "chkUse")->setChecked(true);
    click(w, "btnSave");

    QCOMPARE(env.stored(name), stored ? 1 : 0);
    QCOMPARE(w.list->changeCount(), 0);
    // A stored row closes the inputs; a refused one stays open with what was typed.
    QCOMPARE(w.FAction.isEmpty(), stored);
    QCOMPARE(w.edtName->isEnabled(), !stored);
    QCOMPARE(w.edtName->text(), name);
    if (stored) {
        // FUse was checked before saving, and the selected value, which must be 1, is returned as
        // the count.
        QCOMPARE(env.count(QStringLiteral("select FUse from t_subMessage where FName=?"), {name}),
                 1);
        const int key = env.count(QStringLiteral("select FInterID from t_subMessage where "
                                                 "FName=?"),
                                  {name});
        // An inserted entry gets 901 (max 900 plus 1), while an edited one keeps 900, and the
        // list's cursor rests on the stored row.
        QCOMPARE(key, inserting ? 901 : 900);
        QCOMPARE(w.list->value(QStringLiteral("FInterID")).toInt(), key);
    }
}

void TestListWindow::movesShowTheRowUnderTheCursor()
{
    Env env;
    env.exec(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) "
                            "values (901, 7, 'second', 1)"));
    // Entry 901 is stored as in use, so the box state is seen to follow each row: on for "second"
    // and off for "first".
    NameList w(env.dm);
    QCOMPARE(w.edtName->text(), QStringLiteral("first"));
    click(w, "btnNext");
    QCOMPARE(w.edtName->text(), QStringLiteral("second"));
    QVERIFY(part<QCheckBox>(&w, "chkUse")->isChecked());
    w.list->first(); // moved by anything else than the buttons
    QCOMPARE(w.edtName->text(), QStringLiteral("first"));
    QVERIFY(!part<QCheckBox>(&w, "chkUse")->isChecked());
    // While typing, a move leaves the input alone.
    click(w, "btnEdit");
    w.edtName->setText(QStringLiteral("typed"));
    w.list->last();
    QCOMPARE(w.edtName->text(), QStringLiteral("typed"));
}

// Another workstation stores a row under the key this save has just read: the save is tried
// again, reads the next key and stores the row under it.
void TestListWindow::keyTakenMeanwhileIsReadAgain()
{
    Env env;
    // A second connection to the same database file stands in for another workstation.
    TdmData rival(env.dm.databasePath());
    dmData = &env.dm;
    NameList w(env.dm);
    click(w, "btnInsert");
    w.edtName->setText(QStringLiteral("second"));
    // The rival stores 901 while the row is being filled, after this save has already read 901 as
    // its key. The retry must then read 902 and show no message.
    w.duringFill = [&] {
        QVERIFY(rival.ExcSQL(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, "
                                            "FUse) values (901, 7, 'rival', 1)")));
    };
    click(w, "btnSave");
    QVERIFY2(env.presenter.shown.isEmpty(), qPrintable(env.presenter.texts().join('\n')));
    QCOMPARE(env.count(QStringLiteral("select FInterID from t_subMessage where FName='second'")),
             902);
    QCOMPARE(env.stored(QStringLiteral("rival")), 1);
    QCOMPARE(w.list->value(QStringLiteral("FInterID")).toInt(), 902);
    QCOMPARE(w.list->changeCount(), 0);
    QVERIFY(w.FAction.isEmpty());
}

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
