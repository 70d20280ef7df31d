/*
 * Tests drive the user-management window TfrmUser against a database seeded with the administrator
 * at key 1 and an ordinary account at key 5. They click buttons, type into the inputs, and then
 * check both the widgets and the stored t_user rows. The UserEnv helpers read columns back by key.
 * enabling() condenses the enabled state of eight buttons, three inputs and the list into one
 * string, so a single data row of administratorRowIsLocked can state the whole expected state.
 * Passwords are checked only as hashes. Each test builds its own environment and window, so no
 * state passes between tests.
 */
#include "passwordhash.h"
#include "recordsfixture.h"
#include "user.h"
#include "windowmessages.h"

#include <QPushButton>

namespace {

// The delivered administrator (key 1) and one ordinary account.
struct UserEnv : RecordsEnv
{
    UserEnv()
    {
        // The account is stored with a plain-text password, 'secret'. Tests that refuse a save can
        // then show the column was left exactly as it was.
        exec(QStringLiteral("insert into t_user (FInterID, FAccount, FName, FPsw, FIsAdmin, FUse) "
                            "values (5, 'li', 'li', 'secret', 0, 1)"));
    }
    // Counts all rows. With the two seeded accounts, a successful insert makes 3 and a refused one
    // leaves 2.
    int users() { return count(QStringLiteral("select count(*) from t_user")); }
    QVariant stored(int key, const char* column)
    {
        // The column name is spliced into the SQL text, while the key is bound as a parameter, so
        // callers pass only literal column names.
        return scalar(QStringLiteral("select %1 from t_user where FInterID=?")
                          .arg(QString::fromLatin1(column)),
                      {key});
    }
    // Whether the row holds a hash, not text, and it is the hash of password.
    bool holdsHashOf(int key, const QString& password)
    {
        const QString psw = stored(key, "FPsw").toString();
        // Requires the stored value to be recognised as a hash before comparing it with password,
        // so a row still holding the typed text does not pass.
        return isPasswordHash(psw) && passwordMatches(psw, password);
    }
};

QPushButton* button(QWidget* w, const char* name)
{
    // The lookups below tie the tests to the window's object names, so renaming a widget breaks
    // them here first.
    return part<QPushButton>(w, name);
}

QLineEdit* nameEdit(QWidget* w)
{
    return part<QLineEdit>(w, "edtUser");
}

QLineEdit* passwordEdit(QWidget* w)
{
    return part<QLineEdit>(w, "edtPassword");
}

// Enabled state of the buttons, the inputs and the list: E enabled, - not.
QString enabling(TfrmUser& w)
{
    QString s;
    // Example: the administrator's 'EEE--E-E --- E' reads as follows. Prior, next and insert are
    // on, delete and edit off, cancel on, save off, close on. Then name, password and check are
    // off, and the list is on.
    for (const char* b : {"btnPrior", "btnNext", "btnInsert", "btnDelete", "btnEdit", "btnCancel",
                          "btnSave", "btnClose"})
        s += button(&w, b)->isEnabled() ? 'E' : '-';
    // Spaces split the groups so the expected strings line up with the column comment in
    // administratorRowIsLocked_data.
    s += ' ';
    s += nameEdit(&w)->isEnabled() ? 'E' : '-';
    s += passwordEdit(&w)->isEnabled() ? 'E' : '-';
    s += part<QCheckBox>(&w, "chkUse")->isEnabled() ? 'E' : '-';
    s += ' ';
    s += part<QTableView>(&w, "cxGrid1DBTableView1")->isEnabled() ? 'E' : '-';
    return s;
}

} // namespace

class TstUser : public QObject
{
    Q_OBJECT
private slots:
    void opensOnTheAdministratorRow()
    {
        UserEnv env;
        TfrmUser w(env.dm);
        QCOMPARE(keysOf(w.cdsUser), (QList<int>{1, 5}));
        QCOMPARE(w.cdsUser->value(QStringLiteral("FInterID")).toInt(), 1);
        QCOMPARE(nameEdit(&w)->text(), env.stored(1, "FName").toString());
        QCOMPARE(passwordEdit(&w)->echoMode(), QLineEdit::Password);
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        auto* grid = part<QTableView>(&w, "cxGrid1DBTableView1");
        QStringList headers;
        // Only visible columns are collected, so key or password columns may exist hidden in the
        // model without changing the expected headers.
        for (int i = 0; i < grid->model()->columnCount(); ++i) {
            if (!grid->isColumnHidden(i))
                headers << grid->model()->headerData(i, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"名称", "启用"}));
        // Opening the window alone shows no message box.
        QVERIFY(env.presenter.shown.isEmpty());
    }

    void administratorRowIsLocked_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("enabled");
        // prior next insert delete edit cancel save close | name password check | list
        QTest::newRow("administrator") << "" << 1 << "EEE--E-E --- E";
        QTest::newRow("ordinary account") << "btnNext" << 5 << "EEEEEEEE --- E";
        QTest::newRow("back to the administrator") << "btnNext btnPrior" << 1 << "EEE--E-E --- E";
        // Insert leaves the cursor reporting key 1. Navigation, delete and edit go off, the inputs
        // and Save come on, and the list is disabled so the cursor cannot move during entry.
        QTest::newRow("insert") << "btnInsert" << 1 << "--E--EEE EEE -";
        QTest::newRow("undo on the administrator")
            << "btnInsert btnCancel" << 1 << "EEE--E-E --- E";
        // In each mode the button that started it stays on and the other mode's button goes off.
        // During insert, Insert stays enabled; during edit, Edit does.
        QTest::newRow("edit") << "btnNext btnEdit" << 5 << "----EEEE EEE -";
        QTest::newRow("undo an edit") << "btnNext btnEdit btnCancel" << 5 << "EEEEEEEE --- E";
    }
    void administratorRowIsLocked()
    {
        QFETCH(QString, steps);
        QFETCH(int, row);
        QFETCH(QString, enabled);
        UserEnv env;
        TfrmUser w(env.dm);
        // Steps are button names separated by spaces. The empty first row clicks nothing, because
        // SkipEmptyParts yields no parts.
        for (const QString& b : steps.split(' ', Qt::SkipEmptyParts))
            button(&w, qPrintable(b))->click();
        QCOMPARE(w.cdsUser->value(QStringLiteral("FInterID")).toInt(), row);
        QCOMPARE(enabling(w), enabled);
    }

    void insertStoresAnOrdinaryAccount_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("in use") << true;
        QTest::newRow("box left cleared") << false;
    }
    void insertStoresAnOrdinaryAccount()
    {
        QFETCH(bool, tick);
        UserEnv env;
        TfrmUser w(env.dm);
        button(&w, "btnInsert")->click();
        QCOMPARE(w.FAction, QStringLiteral("insert"));
        QCOMPARE(nameEdit(&w)->text(), QString());
        // The use box starts cleared for a new account, so the 'box left cleared' row must store
        // FUse 0.
        QVERIFY(!part<QCheckBox>(&w, "chkUse")->isChecked());
        QTest::keyClicks(nameEdit(&w), "wang");
        QTest::keyClicks(passwordEdit(&w), "pw1");
        if (tick)
            part<QCheckBox>(&w, "chkUse")->click();
        button(&w, "btnSave")->click();
        QCOMPARE(env.presenter.texts(), QStringList());
        // Key 6 follows the highest seeded key, 5. FAccount is filled from the name typed into
        // edtUser.
        QCOMPARE(env.stored(6, "FName").toString(), QStringLiteral("wang"));
        QCOMPARE(env.stored(6, "FAccount").toString(), QStringLiteral("wang"));
        QVERIFY(env.holdsHashOf(6, QStringLiteral("pw1")));
        QCOMPARE(env.stored(6, "FIsAdmin").toInt(), 0);
        QCOMPARE(env.stored(6, "FUse").toInt(), tick ? 1 : 0);
        QCOMPARE(w.cdsUser->value(QStringLiteral("FInterID")).toInt(), 6);
        QCOMPARE(w.cdsUser->changeCount(), 0);
        // Stored once, however often Save is pressed.
        button(&w, "btnSave")->click();
        // Two seeded accounts plus one insert. A second insert from the repeated Save would make
        // 4.
        QCOMPARE(env.users(), 3);
    }

    void firstUserOfAnEmptyTableGetsKeyOne()
    {
        UserEnv env;
        // Every row is deleted, the administrator included, before the window opens, so the key is
        // chosen for an empty table.
        env.exec(QStringLiteral("delete from t_user"));
        TfrmUser w(env.dm);
        QVERIFY(w.cdsUser->isEmpty());
        button(&w, "btnInsert")->click();
        // setText is enough here because only the stored result is checked, not keyboard handling.
        nameEdit(&w)->setText(QStringLiteral("zhao"));
        passwordEdit(&w)->setText(QStringLiteral("x"));
        button(&w, "btnSave")->click();
        QCOMPARE(env.users(), 1);
        QCOMPARE(env.stored(1, "FName").toString(), QStringLiteral("zhao"));
    }

    void emptyNameOrPasswordIsRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString noName = QStringLiteral("用户名不能为空！");
        const QString noPassword = QStringLiteral("密码不能为空！");
        QTest::newRow("insert, no name") << "btnInsert"
                                         << ""
                                         << "pw" << noName << "edtUser";
        // A name of spaces alone is refused just like an empty name.
        QTest::newRow("insert, blank name") << "btnInsert"
                                            << "  "
                                            << "pw" << noName << "edtUser";
        QTest::newRow("insert, no password") << "btnInsert"
                                             << "wang"
                                             << "" << noPassword << "edtPassword";
        // With both inputs empty, the name is reported and focused, not the password.
        QTest::newRow("insert, neither") << "btnInsert"
                                         << ""
                                         << "" << noName << "edtUser";
        // The edit row keeps the seeded 'secret' in the password input, so only the name is
        // missing.
        QTest::newRow("edit, no name") << "btnEdit"
                                       << ""
                                       << "secret" << noName << "edtUser";
    }
    void emptyNameOrPasswordIsRefused()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        UserEnv env;
        env.setLanguage(2); // the same text in both languages
        TfrmUser w(env.dm);
        // The window must be shown and active for focusWidget to report which input received focus
        // after the refusal.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Moves to key 5, the only seeded row on which Edit is enabled.
        button(&w, "btnNext")->click();
        button(&w, qPrintable(action))->click();
        nameEdit(&w)->setText(name);
        passwordEdit(&w)->setText(password);
        button(&w, "btnSave")->click();
        QCOMPARE(env.presenter.texts(), QStringList{message});
        // A refusal is an information box, not an error.
        QCOMPARE(env.presenter.shown.first().kind, MessageRequest::Info);
        // Nothing stored, nothing left waiting in the list; the typing stays open.
        QCOMPARE(env.users(), 2);
        QCOMPARE(env.stored(5, "FName").toString(), QStringLiteral("li"));
        QCOMPARE(env.stored(5, "FPsw").toString(), QStringLiteral("secret"));
        QCOMPARE(w.cdsUser->changeCount(), 0);
        QCOMPARE(w.cdsUser->recordCount(), 2);
        QVERIFY(nameEdit(&w)->isEnabled());
        // Focus lands on the input the refusal is about, as named by the focus column.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);

        // Completing the input stores exactly the one account.
        nameEdit(&w)->setText(QStringLiteral("wang"));
        passwordEdit(&w)->setText(QStringLiteral("pw2"));
        button(&w, "btnSave")->click();
        // Still only the refusal's box: the completed save adds none.
        QCOMPARE(env.presenter.shown.size(), 1);
        // An insert creates key 6 and a third row, while an edit rewrites key 5 in place and
        // leaves two rows.
        const int key = action == QLatin1String("btnInsert") ? 6 : 5;
        QCOMPARE(env.users(), action == QLatin1String("btnInsert") ? 3 : 2);
        QCOMPARE(env.stored(key, "FName").toString(), QStringLiteral("wang"));
        QVERIFY(env.holdsHashOf(key, QStringLiteral("pw2")));
    }

    void editChangesNameAndPassword()
    {
        UserEnv env;
        TfrmUser w(env.dm);
        button(&w, "btnNext")->click();
        QCOMPARE(nameEdit(&w)->text(), QStringLiteral("li"));
        // The password input starts empty even though key 5 stores its password as plain text.
        QCOMPARE(passwordEdit(&w)->text(), QString());
        button(&w, "btnEdit")->click();
        QCOMPARE(w.FAction, QStringLiteral("edit"));
        nameEdit(&w)->setText(QStringLiteral("li4"));
        passwordEdit(&w)->setText(QStringLiteral("new"));
        part<QCheckBox>(&w, "chkUse")->setChecked(false);
        button(&w, "btnSave")->click();
        QCOMPARE(env.stored(5, "FName").toString(), QStringLiteral("li4"));
        // FAccount follows the new name on edit as it does on insert.
        QCOMPARE(env.stored(5, "FAccount").toString(), QStringLiteral("li4"));
        QVERIFY(env.holdsHashOf(5, QStringLiteral("new")));
        QCOMPARE(env.stored(5, "FUse").toInt(), 0);
        // Saving key 5 leaves the administrator flag of key 1 unchanged.
        QCOMPARE(env.stored(1, "FIsAdmin").toInt(), 1);
        QCOMPARE(env.users(), 2);
    }

    // The window cannot know a password, only its hash: it shows neither, a modification left
    // empty keeps the stored one, and a new account must be given one.
    void passwordNeverShown()
    {
        UserEnv env;
        const QString hash = hashPassword(QStringLiteral("secret"));
        // A real hash replaces the plain text, so the scans below test what a hashed row would
        // show.
        env.exec(QStringLiteral("update t_user set FPsw=? where FInterID=5"), {hash});
        TfrmUser w(env.dm);
        w.show();
        auto* grid = part<QTableView>(&w, "cxGrid1DBTableView1");
        // The scan runs twice, once while browsing on key 5 and once in edit mode. It covers every
        // visible grid cell and every line edit of the window.
        for (const char* step : {"btnNext", "btnEdit"}) {
            button(&w, step)->click();
            QCOMPARE(passwordEdit(&w)->text(), QString());
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                for (int col = 0; col < grid->model()->columnCount(); ++col) {
                    if (!grid->isColumnHidden(col))
                        QVERIFY(!grid->model()->index(row, col).data().toString().contains('$'));
                }
            }
            for (auto* e : w.findChildren<QLineEdit*>())
                QVERIFY(!e->text().contains('$'));
        }
        nameEdit(&w)->setText(QStringLiteral("li2"));
        button(&w, "btnSave")->click();
        QCOMPARE(env.presenter.texts(), QStringList());
        QCOMPARE(env.stored(5, "FName").toString(), QStringLiteral("li2"));
        // Saving with the password input left empty keeps the stored hash unchanged.
        QCOMPARE(env.stored(5, "FPsw").toString(), hash);
        QCOMPARE(passwordEdit(&w)->text(), QString());
    }

    // Browsing by keyboard shows the row under the cursor, so a later Save cannot copy one
    // account's inputs onto another.
    void inputsFollowTheCursor()
    {
        UserEnv env;
        TfrmUser w(env.dm);
        auto* grid = part<QTableView>(&w, "cxGrid1DBTableView1");
        // The list needs focus for the Down key to move the dataset cursor from key 1 to key 5.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(w.cdsUser->value(QStringLiteral("FInterID")).toInt(), 5);
        QCOMPARE(nameEdit(&w)->text(), QStringLiteral("li"));
        // Edit is off on the administrator row, so its being enabled shows the buttons also
        // followed the keyboard move.
        QVERIFY(button(&w, "btnEdit")->isEnabled());
    }

    void deleteDoesNothing()
    {
        UserEnv env;
        TfrmUser w(env.dm);
        button(&w, "btnNext")->click();
        // Delete is enabled on this row, yet the click removes nothing from the table or the list
        // and shows no box.
        button(&w, "btnDelete")->click();
        QCOMPARE(env.users(), 2);
        QCOMPARE(w.cdsUser->recordCount(), 2);
        QVERIFY(env.presenter.shown.isEmpty());
    }

    void longerThanTheColumnsIsRefused()
    {
        UserEnv env;
        TfrmUser w(env.dm);
        button(&w, "btnInsert")->click();
        for (QLineEdit* e : {nameEdit(&w), passwordEdit(&w)}) {
            // Both inputs stop at 200 characters. A 201st typed character is dropped at entry
            // rather than refused at save.
            QCOMPARE(e->maxLength(), 200);
            e->setText(QString(200, 'a'));
            QTest::keyClicks(e, "b");
            QCOMPARE(e->text(), QString(200, 'a'));
        }
        button(&w, "btnSave")->click();
        QCOMPARE(env.presenter.texts(), QStringList());
        // The full 200 characters are stored as the name and hashed as the password, with no
        // refusal box.
        QCOMPARE(env.stored(6, "FName").toString(), QString(200, 'a'));
        QVERIFY(env.holdsHashOf(6, QString(200, 'a')));
    }

    void englishShowsNoChinese()
    {
        UserEnv env;
        // Language 1 gives the Chinese title. Switching to 2 reaches the open window only once
        // WM_LANGUAGE_CHANGED is delivered to it.
        env.setLanguage(1);
        TfrmUser w(env.dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("用户管理"));
        env.setLanguage(2);
        SendMessage(&w, WM_LANGUAGE_CHANGED);
        QCOMPARE(w.windowTitle(), QStringLiteral("User Management"));
        QCOMPARE(button(&w, "btnSave")->text(), QStringLiteral("Save"));
        QCOMPARE(part<QLabel>(&w, "lblPassword")->text(), QStringLiteral("Password:"));
        // After the switch, chineseTexts must find nothing, so any widget left untranslated fails
        // here.
        QCOMPARE(chineseTexts(&w), QStringList());
    }
};

QTEST_MAIN(TstUser)
#include "tst_user.moc"
