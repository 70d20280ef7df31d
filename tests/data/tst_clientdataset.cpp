/*
 * Exercises ClientDataSet on in-memory ResultTables built by the helpers below; only the last test
 * opens a real database. It covers cursor movement, the change log and how edits that cancel out
 * leave it, cancelling, required fields and field sizes, filters, lookup fields, the row signals,
 * and the provider's apply hook. Each test opens its own dataset with openWith before any cursor
 * or edit call. Edits follow edit or append, then setValue, then post or cancel, and the resulting
 * delta() and changeCount() are checked.
 */
#include "clientdataset.h"
#include "dberror.h"
#include "dmdata.h"
#include "messagebox.h"
#include "testutils.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one column description; scale and size keep whatever FieldDef starts with unless a caller
// sets them afterwards, as lines() does.
FieldDef field(const char* name, FieldType type, bool required = false)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.required = required;
    return f;
}

// Three prescription lines of two treatments.
ResultTable lines()
{
    ResultTable t;
    t.fields = {field("FINTERID", FieldType::Integer, true), field("FENTRYID", FieldType::Integer),
                field("FMEDICINE", FieldType::Integer), field("FQTY", FieldType::Decimal),
                field("FMEMO", FieldType::String)};
    // Index 3 is FQTY, given two decimal places like the strings its rows hold.
    t.fields[3].scale = 2;
    // Values follow the field order: FINTERID 1 owns entries 1 and 2, and FINTERID 2 owns entry 1.
    // The memos a, b and c let tests recognise rows by text.
    t.rows = {{1, 1, 10, "2.50", "a"}, {1, 2, 11, "1.00", "b"}, {2, 1, 10, "3.00", "c"}};
    return t;
}

ResultTable medicines()
{
    ResultTable t;
    t.fields = {field("FINTERID", FieldType::Integer), field("FNAME", FieldType::String)};
    // Keys 10 and 11 are the FMEDICINE values used in lines(), so a lookup from those rows finds a
    // name; any other key finds none.
    t.rows = {{10, "阿莫西林"}, {11, "甲硝唑"}};
    return t;
}

// Reduces a delta to its kinds in log order, so one comparison checks both which changes were
// logged and their order.
QList<UpdateKind> kinds(const QVector<DeltaRecord>& d)
{
    QList<UpdateKind> k;
    for (const DeltaRecord& r : d)
        k << r.kind;
    return k;
}

} // namespace

class TestClientDataSet : public QObject
{
    Q_OBJECT
private slots:
    void cursorWalksTheRows()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        QCOMPARE(ds.recordCount(), 3);
        // A freshly opened dataset with rows sits on row 0.
        QCOMPARE(ds.recNo(), 0);
        QVERIFY(!ds.eof());
        QStringList memos;
        // value() is given a lowercase name here, so column lookup ignores case.
        for (ds.first(); !ds.eof(); ds.next())
            memos << ds.value("fmemo").toString();
        QCOMPARE(memos, (QStringList{"a", "b", "c"}));
        // On success locate moves the cursor to the matching row; a text that no row holds makes
        // it return false.
        QVERIFY(ds.locate("FMEMO", "b"));
        QCOMPARE(ds.recNo(), 1);
        QVERIFY(!ds.locate("FMEMO", "zz"));
        // An unknown column throws DbError rather than yielding an empty value.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.value("NOSUCH"));

        ClientDataSet empty;
        ResultTable t = lines();
        t.rows.clear();
        empty.openWith(t);
        QVERIFY(empty.isEmpty());
        QVERIFY(empty.eof() && empty.bof());
        // With no rows the cursor is at both ends at once and recNo reports -1 rather than 0.
        QCOMPARE(empty.recNo(), -1);
    }

    // The change log: kind, old values, and new values only for the columns that changed.
    void changeLogRecordsEachKind()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        // Row 1 (memo b) is modified, row 2 (memo c) deleted, and a new row appended, so the log
        // should hold one record of each kind in that order.
        ds.setRecNo(1);
        ds.edit();
        ds.setValue("FMEMO", "changed");
        ds.post();
        ds.setRecNo(2);
        ds.deleteRecord();
        ds.append();
        ds.setValue("FINTERID", 1);
        ds.setValue("FENTRYID", 3);
        ds.post();

        const QVector<DeltaRecord> d = ds.delta();
        QCOMPARE(kinds(d),
                 (QList<UpdateKind>{UpdateKind::Modify, UpdateKind::Delete, UpdateKind::Insert}));
        QCOMPARE(d[0].oldValue("FMEMO").toString(), QString("b"));
        QCOMPARE(d[0].newValue("FMEMO").toString(), QString("changed"));
        // FQTY was not touched, so its new value is null while its old value still holds the
        // stored 1.00: the record keeps the whole old row.
        QVERIFY(d[0].newValue("FQTY").isNull());
        QCOMPARE(d[0].oldValue("FQTY").toString(), QString("1.00"));
        QCOMPARE(d[1].oldValue("FMEMO").toString(), QString("c"));
        // A deletion carries old values only.
        QVERIFY(d[1].newValue("FMEMO").isNull());
        QCOMPARE(d[2].newValue("FENTRYID").toInt(), 3);
        // An insertion carries new values only.
        QVERIFY(d[2].oldValue("FENTRYID").isNull());
        QCOMPARE(ds.changeCount(), 3);

        // mergeChangeLog accepts the changes as stored: the log empties, and the rows stay as
        // edited, 3 - 1 + 1 = 3.
        ds.mergeChangeLog();
        QCOMPARE(ds.changeCount(), 0);
        QCOMPARE(ds.recordCount(), 3);
    }

    // Changes that cancel out leave nothing to apply.
    void changesThatUndoThemselves()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        // FMEMO is set away from its stored 'a' and back before post, so no difference remains and
        // nothing is logged.
        ds.edit();
        ds.setValue("FMEMO", "x");
        ds.setValue("FMEMO", "a");
        ds.post();
        QCOMPARE(ds.changeCount(), 0);

        // A row appended, posted and then deleted never reached storage, so the insert and the
        // delete cancel instead of leaving a delete.
        ds.append();
        ds.setValue("FINTERID", 5);
        ds.post();
        ds.deleteRecord();
        QCOMPARE(ds.changeCount(), 0);

        ds.first();
        ds.edit();
        ds.setValue("FMEMO", "edited");
        // cancel drops the unposted edit and returns to Browse.
        ds.cancel();
        QCOMPARE(ds.value("FMEMO").toString(), QString("a"));
        QCOMPARE(ds.state(), ClientDataSet::State::Browse);

        // Cancelling an append removes the blank row again, so the count is back to 3.
        ds.append();
        ds.cancel();
        QCOMPARE(ds.recordCount(), 3);
    }

    void cancelUpdatesRestoresStoredRows()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        ds.setRecNo(1);
        ds.deleteRecord();
        ds.first();
        ds.edit();
        ds.setValue("FMEMO", "x");
        ds.post();
        ds.append();
        ds.setValue("FINTERID", 9);
        ds.post();
        // One call undoes a deletion, a posted edit and an insert: b returns, a's memo reverts,
        // and the appended row goes, restoring the order a, b, c.
        ds.cancelUpdates();
        QCOMPARE(ds.changeCount(), 0);
        QStringList memos;
        // Reads each row by index instead of moving the cursor.
        for (int r = 0; r < ds.recordCount(); ++r)
            memos << ds.value(r, ds.fieldIndex("FMEMO")).toString();
        QCOMPARE(memos, (QStringList{"a", "b", "c"}));
    }

    void requiredFieldsAndStates()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        // setValue outside Edit or Insert throws.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue("FMEMO", "not editing"));
        ds.append();
        ds.setValue("FMEMO", "no key");
        // FINTERID is required, so posting without it throws and the dataset stays in Insert,
        // letting the row be completed.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(ds.state(), ClientDataSet::State::Insert);
        // A string given to an Integer field is converted, so value() compares equal to the int 7.
        ds.setValue("FINTERID", "7");
        ds.post();
        QCOMPARE(ds.value("FINTERID"), QVariant(7));
        // Once the row is in Edit, a text that is no integer is refused with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.edit(), ds.setValue("FINTERID", "seven"));
    }

    // A text longer than its field is refused at once, saying why: in Chinese when that is the
    // language, in English otherwise.
    void overlongTextIsRefused_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        const QString chinese = QStringLiteral("FMEMO 最多只能输入 3 个字符。");
        const QString english = QStringLiteral("FMEMO takes at most 3 characters.");
        // Language index 1 gives the Chinese message; 2, the unset 0 and any other index such as 3
        // give English.
        QTest::newRow("Chinese") << 1 << chinese;
        QTest::newRow("English") << 2 << english;
        QTest::newRow("none") << 0 << english;
        QTest::newRow("other") << 3 << english;
    }
    void overlongTextIsRefused()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        // The injected source decides which language the refusal is written in.
        setLanguageIndexSource([language] { return language; });
        ResultTable t = lines();
        // Column 4 is FMEMO; a size of 3 lets 'abc' fit exactly and makes 'abcd' one character too
        // long.
        t.fields[4].size = 3;
        ClientDataSet ds;
        ds.openWith(t);
        ds.edit();
        ds.setValue("FMEMO", "abc");
        QString refusal;
        try {
            ds.setValue("FMEMO", "abcd");
        } catch (const DbError& e) {
            refusal = e.message();
        }
        // The default source is restored before the comparisons, so a failing QCOMPARE cannot
        // leave the injected language set for later tests.
        setLanguageIndexSource({});
        QCOMPARE(refusal, message);
        // The refused value is not stored: the field still holds 'abc'.
        QCOMPARE(ds.value("FMEMO").toString(), QStringLiteral("abc"));
    }

    // Leaving a row that is being edited stores the edit.
    void scrollingPostsTheEdit()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        ds.edit();
        ds.setValue("FMEMO", "kept");
        // Moving the cursor while in Edit posts the edit, so the state is Browse again and one
        // Modify is logged.
        ds.next();
        QCOMPARE(ds.state(), ClientDataSet::State::Browse);
        QCOMPARE(ds.value(0, ds.fieldIndex("FMEMO")).toString(), QString("kept"));
        QCOMPARE(ds.changeCount(), 1);
    }

    // "Restrict to FInterID=n": the treatment's lines only; new lines stay visible while typed.
    void filterRestrictsRows()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        QSignalSpy resets(&ds, &ClientDataSet::reset);
        // Setting a filter emits reset exactly once; FINTERID 1 leaves rows a and b.
        ds.setFilter("FINTERID", 1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(ds.recordCount(), 2);
        // The appended row shows at once although its FINTERID is still empty, giving 3.
        ds.append();
        QCOMPARE(ds.recordCount(), 3);
        ds.setValue("FINTERID", 1);
        ds.setValue("FENTRYID", 3);
        ds.post();
        // Posted with FINTERID 1 it still matches, so the count stays 3.
        QCOMPARE(ds.recordCount(), 3);
        ds.append();
        ds.setValue("FINTERID", 2);
        ds.post();
        QCOMPARE(ds.recordCount(), 3); // filed under another treatment
        ds.setFilter("FINTERID", 2);
        // Under FINTERID 2: stored row c plus the row just posted with 2.
        QCOMPARE(ds.recordCount(), 2);
        ds.clearFilter();
        // Without a filter all five rows show: three stored and two appended.
        QCOMPARE(ds.recordCount(), 5);
    }

    void lookupShowsNameOfKey()
    {
        ClientDataSet names;
        names.openWith(medicines());
        ClientDataSet ds;
        // The lookup is added before openWith; it shows, for each row, the FNAME of the names row
        // whose FINTERID equals that row's FMEDICINE.
        ds.addLookupField("MedicineName", "FMEDICINE", &names, "FINTERID", "FNAME");
        ds.openWith(lines());
        // Row 0 has FMEDICINE 10, the first medicine.
        QCOMPARE(ds.value("MedicineName").toString(), QString("阿莫西林"));
        ds.edit();
        ds.setValue("FMEDICINE", 11);
        // Changing the key changes the shown name at once, before post, and the lookup column is
        // found in any case.
        QCOMPARE(ds.value("MEDICINENAME").toString(), QString("甲硝唑"));
        ds.setValue("FMEDICINE", 99);
        // A key with no match, such as 99, gives null.
        QVERIFY(ds.value("MedicineName").isNull());
        // Lookup columns cannot be written.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue("MedicineName", "x"));
        ds.post();
        // A lookup column is never part of a change.
        QCOMPARE(ds.delta().first().fieldIndex("MedicineName"), -1);
    }

    void signalsFollowEdits()
    {
        ClientDataSet ds;
        ds.openWith(lines());
        QSignalSpy changed(&ds, &ClientDataSet::rowChanged);
        QSignalSpy inserted(&ds, &ClientDataSet::rowInserted);
        QSignalSpy removed(&ds, &ClientDataSet::rowRemoved);
        QSignalSpy current(&ds, &ClientDataSet::currentChanged);
        ds.edit();
        // rowChanged fires on setValue already, before post.
        ds.setValue("FMEMO", "x");
        QCOMPARE(changed.count(), 1);
        ds.post();
        ds.append();
        QCOMPARE(inserted.count(), 1);
        // rowInserted carries the new row's index: 3, after the three stored rows.
        QCOMPARE(inserted.first().first().toInt(), 3);
        ds.cancel();
        // Cancelling the append takes the row away, which emits rowRemoved.
        QCOMPARE(removed.count(), 1);
        ds.deleteRecord();
        // Deleting a stored row emits a second rowRemoved.
        QCOMPARE(removed.count(), 2);
        // Only a lower bound is checked, so any number of cursor moves from two up passes.
        QVERIFY(current.count() >= 2);
    }

    // Without a handler that applies it, a change fails and stays pending.
    void applyNeedsAHandler()
    {
        // A real database is opened only so the provider has a TdmData to work with.
        QTemporaryDir dir;
        TdmData data(freshDatabase(dir));
        ClientDataSet ds;
        DataSetProvider provider{data};
        ds.setProvider(&provider);
        ds.openWith(lines());
        ds.deleteRecord();
        // With no update statements and no handler set, the pending deletion cannot be applied and
        // applyUpdates throws.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.applyUpdates(0));
        provider.setBeforeUpdateRecord(
            [](ClientDataSet&, const DeltaRecord&, UpdateKind, bool& applied) { applied = false; });
        // A handler that answers applied = false fails the same way, and the change stays in the
        // log.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.applyUpdates(0));
        QCOMPARE(ds.changeCount(), 1);
        int calls = 0;
        provider.setBeforeUpdateRecord(
            [&calls](ClientDataSet&, const DeltaRecord&, UpdateKind, bool& applied) {
                ++calls;
                applied = true;
            });
        // A handler that sets applied counts as applying the change: applyUpdates returns 0 and
        // the handler ran once, for the one pending deletion.
        QCOMPARE(ds.applyUpdates(0), 0);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestClientDataSet)
#include "tst_clientdataset.moc"
