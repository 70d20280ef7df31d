/*
 * Tests the patient find window TfrmFindBook against a database seeded by FindEnv. The tests cover
 * which patients it lists on opening and for each search field and mode, how typed and button
 * searches replace one another, how rows are paged in as the grid scrolls, how failed listings and
 * a lost server are reported, and what the modal run returns. Each test builds its own FindEnv and
 * window. Before a test reads the list, it calls settle, which waits until both the typing timer
 * and the background listing are idle.
 */
#include "findbook.h"
#include "recordsfixture.h"

#include "transaction.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

// Patients of every test; keys 0 and below must never be listed.
struct FindEnv : RecordsEnv
{
    // Seeds seven patients, but only keys 1 to 5 are ever expected. Keys 0 and -10 carry a name,
    // phone or card that the searches below would also match, such as "张三 observation",
    // "13800000000", "C000" and "C_05". Any test that lists them therefore shows the key filter
    // was lost.
    FindEnv()
    {
        const QString insert = QStringLiteral(
            "insert into t_patient (FInterID, FName, FSexID, FMobile, FHome_Tel, FCard, FAge) "
            "values (?, ?, ?, ?, ?, ?, ?)");
        // A null QVariant binds SQL NULL, so a row can leave sex, phones or age unset. Patient 3
        // relies on this for the empty sex cell in the grid test.
        const QVariant none;
        exec(insert, {1, QStringLiteral("张三"), 1, QStringLiteral("13800001111"),
                      QStringLiteral("0571-88881234"), QStringLiteral("C001"), 30});
        exec(insert, {2, QStringLiteral("张三丰"), 2, QStringLiteral("13900002222"), none,
                      QStringLiteral("C002"), 41});
        exec(insert, {3, QStringLiteral("O'Brien"), none, none, QStringLiteral("13800009999"),
                      QStringLiteral("C003"), none});
        // "100% Li" and card "C_04" hold the LIKE wildcards % and _, and "Li 5X" and "C004" are
        // rows that a wildcard would also hit. The search rows use them to prove that both
        // characters are matched literally.
        exec(insert,
             {4, QStringLiteral("100% Li"), none, none, none, QStringLiteral("C_04"), none});
        exec(insert, {5, QStringLiteral("Li 5X"), none, none, none, QStringLiteral("C004"), none});
        exec(insert, {0, QStringLiteral("张三 observation"), none, QStringLiteral("13800000000"),
                      none, QStringLiteral("C000"), none});
        exec(insert, {-10, QStringLiteral("张三 new"), none, none, QStringLiteral("13800005555"),
                      QStringLiteral("C_05"), none});
    }
};

// The dataset named cdsFindData is the one behind the grid, so its keys, read in order by keysOf,
// are what the user sees listed.
ClientDataSet* listOf(TfrmFindBook& w)
{
    return part<ClientDataSet>(&w, "cdsFindData");
}

// Lets a typed search start and every row it asked for arrive.
void settle(QWidget* w)
{
    // Both checks are needed: while the typing timer is still pending, the listing is not yet
    // busy, so a search that has not started would otherwise look finished.
    auto* typing = part<QTimer>(w, "tmrTyping");
    auto* listing = part<BackgroundListing>(w, "findListing");
    QTRY_VERIFY(!typing->isActive() && !listing->busy());
}

} // namespace

class TstFindBook : public QObject
{
    Q_OBJECT
private slots:
    // A freshly opened window has picked no patient (-1), lists keys 1 to 5 in order, defaults to
    // a fuzzy name search, stays on top and has shown no message.
    void opensWithEveryPatientAboveZero()
    {
        FindEnv env;
        TfrmFindBook w(env.dm);
        QCOMPARE(w.FindPatientID, -1);
        QCOMPARE(keysOf(listOf(w)), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(part<QCheckBox>(&w, "chkFuzzy")->isChecked());
        QVERIFY(part<QRadioButton>(&w, "rbName")->isChecked());
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(env.presenter.shown.isEmpty());
    }

    // Columns are the radio button to check, the fuzzy box, the text and the keys expected in
    // order. Fuzzy matches a part anywhere in the field. Exact needs the whole value after
    // trimming blanks, so "Li" finds no exact name and "  张三 " finds patient 1.
    void searchNarrowsTheList_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("keys");
        using L = QList<int>;
        QTest::newRow("one character of a name") << "rbName" << true << "张" << L{1, 2};
        QTest::newRow("name start and name fragment") << "rbName" << true << "Li" << L{4, 5};
        QTest::newRow("fragment only inside names") << "rbName" << true << "i 5" << L{5};
        QTest::newRow("start of a name, exact") << "rbName" << false << "Li" << L{};
        QTest::newRow("exact name") << "rbName" << false << "张三" << L{1};
        QTest::newRow("exact name, blanks around") << "rbName" << false << "  张三 " << L{1};
        QTest::newRow("exact name is not a part") << "rbName" << false << "张" << L{};
        QTest::newRow("other searches names") << "rbOther" << true << "三丰" << L{2};
        QTest::newRow("apostrophe, exact") << "rbName" << false << "O'Brien" << L{3};
        QTest::newRow("apostrophe, fuzzy") << "rbName" << true << "'" << L{3};
        QTest::newRow("percent is a percent") << "rbName" << true << "%" << L{4};
        QTest::newRow("percent, exact") << "rbName" << false << "%" << L{};
        QTest::newRow("underscore is an underscore") << "rbCard" << true << "C_0" << L{4};
        // A backslash must not act as an escape character, and a 200-character run of % must
        // neither match anything nor raise a message.
        QTest::newRow("backslash is a backslash") << "rbName" << true << "\\" << L{};
        // A phone search looks at both the mobile and the home number. "1380000" finds patient 1
        // by mobile and patient 3 by home number, and "8888" finds only patient 1's home number.
        QTest::newRow("phone fragment: mobile or home")
            << "rbPhone" << true << "1380000" << L{1, 3};
        QTest::newRow("phone fragment of a home number") << "rbPhone" << true << "8888" << L{1};
        QTest::newRow("exact mobile") << "rbPhone" << false << "13900002222" << L{2};
        QTest::newRow("exact home number") << "rbPhone" << false << "13800009999" << L{3};
        QTest::newRow("card fragment") << "rbCard" << true << "C00" << L{1, 2, 3, 5};
        QTest::newRow("exact card") << "rbCard" << false << "C002" << L{2};
        QTest::newRow("nothing matches") << "rbName" << true << "zzz" << L{};
        QTest::newRow("longest text") << "rbName" << true << QString(200, '%') << L{};
    }
    // Runs each search twice, once from the edit's text and once from the Find button. Both must
    // give the same keys and show no message box.
    void searchNarrowsTheList()
    {
        QFETCH(QString, field);
        QFETCH(bool, fuzzy);
        QFETCH(QString, text);
        QFETCH(QList<int>, keys);
        FindEnv env;
        TfrmFindBook w(env.dm);
        part<QRadioButton>(&w, qPrintable(field))->setChecked(true);
        part<QCheckBox>(&w, "chkFuzzy")->setChecked(fuzzy);
        part<QLineEdit>(&w, "edtFind")->setText(text);
        settle(&w);
        QCOMPARE(keysOf(listOf(w)), keys);
        // The button runs the same search.
        part<QPushButton>(&w, "btnFind")->click();
        settle(&w);
        QCOMPARE(keysOf(listOf(w)), keys);
        QCOMPARE(env.presenter.texts(), QStringList());
    }

    // keyClicks types one character at a time, so each keystroke restarts the typed search. "Li"
    // lists 4 and 5, and adding " 5" narrows the list to 5.
    void typingSearchesAsYouType()
    {
        FindEnv env;
        TfrmFindBook w(env.dm);
        auto* edit = part<QLineEdit>(&w, "edtFind");
        QTest::keyClicks(edit, "Li");
        settle(&w);
        QCOMPARE(keysOf(listOf(w)), (QList<int>{4, 5}));
        QTest::keyClick(edit, Qt::Key_Space);
        QTest::keyClick(edit, Qt::Key_5);
        settle(&w);
        QCOMPARE(keysOf(listOf(w)), (QList<int>{5}));
    }

    // Two searches in flight: the list only ever shows the newer one's rows, whichever ends
    // first.
    void staleResultsNeverReplaceNewerOnes()
    {
        FindEnv env;
        TfrmFindBook w(env.dm);
        QList<QList<int>> shown;
        ClientDataSet* ds = listOf(w);
        // Records the keys after every reset and every appended batch while the dataset is active.
        // A moment where rows of the older "张" search were visible would therefore be caught, not
        // just the final state.
        const auto keep = [&] {
            if (ds->isActive())
                shown << keysOf(ds);
        };
        connect(ds, &ClientDataSet::reset, this, keep);
        connect(ds, &ClientDataSet::rowsAppended, this, keep);
        auto* edit = part<QLineEdit>(&w, "edtFind");
        auto* find = part<QPushButton>(&w, "btnFind");
        edit->setText(QStringLiteral("张"));
        find->click();
        edit->setText(QStringLiteral("Li"));
        find->click();
        settle(&w);
        // The names starting with the text may come before the rest; no row of the older one.
        QVERIFY(!shown.isEmpty());
        // Every snapshot may hold only keys 4 and 5, the rows of the newer "Li" search.
        for (const QList<int>& keys : std::as_const(shown))
            for (const int key : keys)
                QVERIFY2(key == 4 || key == 5, qPrintable(QString::number(key)));
        QCOMPARE(keysOf(ds), (QList<int>{4, 5}));
    }

    // Opening reads a page, not every patient; the rest comes as the grid scrolls down.
    void listIsReadAsTheGridScrolls()
    {
        FindEnv env;
        // Adds two full pages plus 30 more patients, so listing all of them needs a third, partial
        // page. With a page of 50, for example, 130 are added and 135 patients exist: 50 are
        // listed on opening, 100 after the first scroll, and 135 after one more.
        const int more = 2 * kFindPageRows + 30;
        {
            // The inserts share one transaction and use the call without its own internal
            // transaction. Keys start at 100 to stay clear of the seeded keys.
            Transaction t(env.dm);
            for (int i = 0; i < more; ++i)
                env.dm.ExcSQL_NoInternalTrans(
                    QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)"),
                    {100 + i, QStringLiteral("Zhou %1").arg(i)});
            t.commit();
        }
        const int all = 5 + more;
        TfrmFindBook w(env.dm);
        // Before the window is even shown, construction has read exactly one page.
        QCOMPARE(listOf(w)->recordCount(), kFindPageRows);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle(&w);
        auto* grid = part<QTableView>(&w, "cxGrid1DBTableView1");
        QCOMPARE(listOf(w)->recordCount(), kFindPageRows); // a screenful needs no more
        grid->scrollToBottom();
        settle(&w);
        QCOMPARE(listOf(w)->recordCount(), 2 * kFindPageRows);
        // Scrolls at most three more times and stops as soon as every patient is listed.
        for (int page = 0; page < 3 && listOf(w)->recordCount() < all; ++page) {
            grid->scrollToBottom();
            settle(&w);
        }
        QCOMPARE(listOf(w)->recordCount(), all);
        // Once the last partial page is in, the grid's model reports nothing more to fetch.
        QVERIFY(!grid->model()->canFetchMore(QModelIndex()));
    }

    void clearingTheTextListsAll_data()
    {
        QTest::addColumn<bool>("showAllButton");
        QTest::newRow("edit cleared") << false;
        QTest::newRow("show all") << true;
    }
    // Both clearing the edit and the Show All button must leave the text empty and list the five
    // patients again after a one-patient search.
    void clearingTheTextListsAll()
    {
        QFETCH(bool, showAllButton);
        FindEnv env;
        TfrmFindBook w(env.dm);
        auto* edit = part<QLineEdit>(&w, "edtFind");
        edit->setText(QStringLiteral("张三丰"));
        settle(&w);
        QCOMPARE(keysOf(listOf(w)), (QList<int>{2}));
        if (showAllButton)
            part<QPushButton>(&w, "btnShowAll")->click();
        else
            edit->clear();
        settle(&w);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(keysOf(listOf(w)), (QList<int>{1, 2, 3, 4, 5}));
    }

    // The edit caps its text at 200 characters, so 201 typed characters keep 200, and no message
    // is shown.
    void longerTextThanAnyFieldIsRefused()
    {
        FindEnv env;
        TfrmFindBook w(env.dm);
        auto* edit = part<QLineEdit>(&w, "edtFind");
        edit->setText(QString(201, 'x'));
        QCOMPARE(edit->text().size(), 200);
        QCOMPARE(env.presenter.texts(), QStringList());
    }

    // A listing the database refuses is reported and logged each time; the window stays open.
    void failedListingIsReportedAndLogged()
    {
        FindEnv env;
        // Dropping FBookID makes every listing query fail, starting with the one run while the
        // window opens.
        env.exec(QStringLiteral("alter table t_patient drop FBookID"));
        LogCatcher log;
        TfrmFindBook w(env.dm);
        for (const char key : {'L', 'i'}) {
            QTest::keyClick(part<QLineEdit>(&w, "edtFind"), key);
            settle(&w);
        }
        // One Exception message for the opening listing and one for each of the two typed keys,
        // each also counted in the log by recordsReports.
        QCOMPARE(env.presenter.shown.size(), 3); // the opening, then each search typed
        for (const MessageRequest& r : env.presenter.shown)
            QCOMPARE(r.kind, MessageRequest::Exception);
        QCOMPARE(recordsReports(), 3);
    }

    void doubleClickReturnsTheRowAndCloses()
    {
        FindEnv env;
        // whenModal runs the lambda once the modal window is up. It locates patient 3's row and
        // double-clicks it, so run must return key 3.
        whenModal([](QWidget* w) {
            auto* grid = part<QTableView>(w, "cxGrid1DBTableView1");
            auto* ds = part<ClientDataSet>(w, "cdsFindData");
            QVERIFY(ds->locate(QStringLiteral("FInterID"), 3));
            doubleClickRow(grid, ds->recNo());
        });
        QCOMPARE(TfrmFindBook::run(env.dm), 3);
    }

    void closingReturnsMinusOne_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "btnClose";
        QTest::newRow("close box") << "close";
        QTest::newRow("double click on an empty list") << "empty";
    }
    void closingReturnsMinusOne()
    {
        QFETCH(QString, how);
        FindEnv env;
        // Three ways out without a pick: the Close button, the window's close box, or a double
        // click on row -1 after a search that lists nobody. Each must leave FindPatientID at -1
        // and hide the window.
        whenModal([how](QWidget* w) {
            if (how == QLatin1String("btnClose")) {
                part<QPushButton>(w, "btnClose")->click();
            } else if (how == QLatin1String("close")) {
                w->close();
            } else {
                part<QLineEdit>(w, "edtFind")->setText(QStringLiteral("nobody"));
                settle(w);
                QVERIFY(part<ClientDataSet>(w, "cdsFindData")->isEmpty());
                doubleClickRow(part<QTableView>(w, "cxGrid1DBTableView1"), -1);
            }
        });
        TfrmFindBook w(env.dm);
        w.exec();
        QCOMPARE(w.FindPatientID, -1);
        QVERIFY(!w.isVisible());
    }

    void gridShowsTheDesignedColumns_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("sex");
        QTest::newRow("Chinese") << 1 << QStringList{"姓名",   "手机",   "家庭电话", "诊疗卡",
                                                     "身份证", "病历号", "性别",     "年龄"}
                                 << "男";
        QTest::newRow("English") << 2 << QStringList{"Name",         "Mobile",  "Home phone",
                                                     "Patient card", "ID card", "Record No.",
                                                     "Sex",          "Age"}
                                 << "Male";
    }
    // Language 1 is Chinese and 2 is English. Column 6 shows sex as a word derived from FSexID, so
    // patient 1's sex id 1 reads "男" or "Male", and column 7 shows age 30. Columns cannot be moved
    // and cells cannot be edited.
    void gridShowsTheDesignedColumns()
    {
        QFETCH(int, language);
        QFETCH(QStringList, headers);
        QFETCH(QString, sex);
        FindEnv env;
        env.setLanguage(language);
        TfrmFindBook w(env.dm);
        auto* grid = part<QTableView>(&w, "cxGrid1DBTableView1");
        QStringList shown;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            shown << grid->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(shown, headers);
        QVERIFY(!grid->horizontalHeader()->sectionsMovable());
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        auto* ds = listOf(w);
        QVERIFY(ds->locate(QStringLiteral("FInterID"), 1));
        QCOMPARE(grid->model()->index(ds->recNo(), 6).data().toString(), sex);
        QCOMPARE(grid->model()->index(ds->recNo(), 7).data().toString(), QStringLiteral("30"));
        // No sex set: an empty cell.
        QVERIFY(ds->locate(QStringLiteral("FInterID"), 3));
        QCOMPARE(grid->model()->index(ds->recNo(), 6).data().toString(), QString());
    }

    // With English chosen, the title, the Close button and every other text of the window must
    // contain no Chinese.
    void englishShowsNoChinese()
    {
        FindEnv env;
        env.setLanguage(2);
        TfrmFindBook w(env.dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("Find Patient"));
        QCOMPARE(part<QPushButton>(&w, "btnClose")->text(), QStringLiteral("Close"));
        QCOMPARE(chineseTexts(&w), QStringList());
    }

    // The find window against a practice server that goes away: the search that meets it shows
    // one message in the user's language naming the server, and once the server is back the
    // next search lists the patients without restarting anything.
    void aLostServerIsToldOnceAndTheNextSearchWorks()
    {
        // Runs against a private database server rather than the shared fixture, so the server can
        // be stopped and restarted under the open window.
        PrivateServer server;
        AnsweringPresenter boxes;
        TdmData data(server.location());
        // Sets language 2 and reloads it, so the lost-server message must be in English and can be
        // checked against its opening words.
        QVERIFY(data.ExcSQL(QStringLiteral("update t_sys set FValue='2' where FCatalog='common' "
                                           "and FKey='language'")));
        data.GetLanguage();
        QVERIFY(data.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName) values (1, ?)"),
                            {QStringLiteral("张三")}));
        TfrmFindBook w(data);
        QCOMPARE(keysOf(listOf(w)), QList<int>{1});
        QVERIFY(boxes.shown.isEmpty());

        // The Find click that meets the stopped server must raise exactly one message naming the
        // server.
        server.stop();
        part<QPushButton>(&w, "btnFind")->click();
        settle(&w);
        QCOMPARE(boxes.shown.size(), 1);
        const QString lost = boxes.texts().constFirst();
        QVERIFY2(lost.startsWith(QStringLiteral("The connection to the database server %1 was lost")
                                     .arg(server.location().serverName())),
                 qPrintable(lost));

        // After a restart and a 100 ms wait, a typed search on the same window and connection
        // lists patient 1 again, and no second message appears.
        QVERIFY2(server.start(), qPrintable(server.log()));
        QTest::qWait(100);
        part<QLineEdit>(&w, "edtFind")->setText(QStringLiteral("张"));
        settle(&w);
        QCOMPARE(keysOf(listOf(w)), QList<int>{1});
        QCOMPARE(boxes.shown.size(), 1);
    }
};

QTEST_MAIN(TstFindBook)
#include "tst_findbook.moc"
