/*
 * Drives the login window TfrmSplash and the password window TfrmModifyPassword through Qt Test,
 * each test on a fresh database, and checks what they leave in the data module, in the stored
 * password column and among the recorded message boxes. Env builds the database, its extra
 * accounts and the AnsweringPresenter that records each box; Login and Modify then build and show
 * a window and look its controls up by object name, so an Env must exist first. Each slot clicks
 * or types as a user would and compares FCanLogin, FUserName, FUserInterID, the window's
 * visibility and result, the boxes and the stored row. The windows are built on *dmData while the
 * checks read env.dm, so the tests rely on these being one module.
 */
#include "captionpanel.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "modifypassword.h"
#include "passwordhash.h"
#include "splash.h"
#include "testutils.h"
#include "windowmessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// nothingSelected expects this same text for language 1 and 2, so this box does not follow the
// language setting.
const QString kChooseUser = QStringLiteral("请选择用户 ！");
const QString kLoginRefused = QStringLiteral("帐号、户名或者密码不正确，无法登录！");
// kMismatch, kBlank and kOldWrong are the refusals savePassword_data expects from the password
// window, each as an Error box; kChanged is its only Info box and marks a save.
const QString kMismatch = QStringLiteral("密码与密码校验不一致，请重新输入");
const QString kBlank = QStringLiteral("密码不能为空，请重新输入");
const QString kOldWrong = QStringLiteral("帐号、户名或者密码不正确！");
const QString kChanged = QStringLiteral("密码已经修改成功 ！");

// info() and error() build an expected entry in the same form boxes() renders, so one QStringList
// compare checks both the kind and the text of every box.
QString info(const QString& text)
{
    return QStringLiteral("Info: ") + text;
}
QString error(const QString& text)
{
    return QStringLiteral("Error: ") + text;
}

// The boxes shown so far, as "Kind: text"; an engine error's text is left out.
QStringList boxes(const AnsweringPresenter& presenter)
{
    QStringList out;
    for (const MessageRequest& r : presenter.shown) {
        switch (r.kind) {
        case MessageRequest::Info:
            out << info(r.text);
            break;
        case MessageRequest::Error:
            out << error(r.text);
            break;
        default:
            // Any other kind is kept with an "Other: " prefix rather than dropped, so a box of an
            // unexpected kind still makes a comparison fail.
            out << QStringLiteral("Other: ") + r.text;
        }
    }
    return out;
}

// A fresh database with, besides the delivered account 1 (Administrator, "admin"):
// 2 a password with a quote, 3 inactive, 4 empty-text password, 5 NULL password, all as plain
// text the way older databases hold them; 6 a hash of "secret".
// They are inserted out of key order.
struct Env
{
    // dir is declared before dm because members are built in declaration order and
    // freshDatabase(dir) needs the directory; in reverse, dm is destroyed before dir removes the
    // file.
    QTemporaryDir dir;
    TdmData dm{freshDatabase(dir)};
    // Collects each message request in shown; tests read it through boxes() or check that it is
    // empty.
    AnsweringPresenter presenter;

    explicit Env(int language = 1)
    {
        const QString insert =
            QStringLiteral("insert into t_user (FInterID, FAccount, FName, FPsw, FIsAdmin, FUse) "
                           "values (?, ?, ?, ?, 0, ?)");
        // Keys go in as 5, 3, 2, 4, 6; accountList then expects the list as 1, 2, 4, 5, 6, that is
        // ordered by key, with the inactive account 3 (FUse 0) left out.
        dm.ExcSQL(insert, {5, "nopsw", QStringLiteral("无密码"), QVariant(), 1});
        dm.ExcSQL(insert, {3, "old", QStringLiteral("停用"), "old", 0});
        dm.ExcSQL(insert, {2, "zhang", QStringLiteral("张三"), "it's", 1});
        dm.ExcSQL(insert, {4, "empty", QStringLiteral("空密码"), "x", 1});
        // Account 4 is inserted with "x" and set to '' by a second statement; logIn_data relies on
        // it differing from account 5, since empty input opens 4 but never 5.
        dm.ExcSQL(QStringLiteral("update t_user set FPsw='' where FInterID=4"));
        // Stored already hashed, so logIn can check that a hash row is left byte for byte while
        // plain rows are converted.
        dm.ExcSQL(insert, {6, "wang", QStringLiteral("王五"), hashPassword("secret"), 1});
        // Runs after the inserts; language 1 gives the Chinese captions and 2 the English ones, as
        // captions_data shows.
        setLanguage(language);
    }

    void setLanguage(int language)
    {
        // The module keeps the language it read earlier, so the row is written first and
        // GetLanguage then re-reads it; windows built afterwards use the new captions.
        dm.ExcSQL(QStringLiteral("update t_sys set FValue=? where FCatalog=? and FKey=?"),
                  {QString::number(language), "common", "language"});
        dm.GetLanguage();
    }

    // The stored password; "<null>" for NULL.
    QString storedPassword(int key)
    {
        const QVariant v =
            dm.GetScular(QStringLiteral("select FPsw from t_user where FInterID=?"), {key});
        // Mapping NULL to "<null>" lets a before/after compare tell account 5's NULL from account
        // 4's empty text.
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    // Whether the row holds a hash, not text, and it is the hash of password.
    bool holdsHashOf(int key, const QString& password)
    {
        const QString stored = storedPassword(key);
        // Both checks are needed: the first fails while the row still holds the typed text, the
        // second fails for a hash of some other password.
        return isPasswordHash(stored) && passwordMatches(stored, password);
    }

    // Updates of t_user fail in the engine while the t_sys row test/refuse exists.
    void refuseUserUpdates()
    {
        // The guard row goes in through dm on the tested connection, so allowUserUpdates lifts the
        // refusal by deleting it, without dropping the trigger or the exception.
        dm.ExcSQL(QStringLiteral("insert into t_sys (FCatalog, FKey, FValue) "
                                 "values ('test', 'refuse', '1')"));
        // The exception and the trigger are created on the second connection, which commits each
        // statement before returning; each update of t_user then raises e_refused while the guard
        // row exists.
        elsewhere(QStringLiteral("create exception e_refused 'password writes refused'"));
        elsewhere(QStringLiteral(
            "create trigger t_user_refuse for t_user before update as begin "
            "if (exists(select 1 from t_sys where FCatalog='test' and FKey='refuse')) then "
            "exception e_refused; end"));
    }
    void allowUserUpdates()
    {
        // Deletes every t_sys row of catalog test, the guard included; the trigger and exception
        // stay and fire again only if that row comes back.
        dm.ExcSQL(QStringLiteral("delete from t_sys where FCatalog='test'"));
    }

    // Runs sql on a second connection to the same file and commits, as another workstation.
    void elsewhere(const QString& sql)
    {
        // A fixed connection name is reused on every call: the inner block ends the QSqlDatabase
        // and QSqlQuery objects before removeDatabase, which Qt needs to release the connection
        // cleanly. A failed QVERIFY here returns from this helper only; the calling test goes on
        // and fails at its own checks.
        const QString name = QStringLiteral("elsewhere");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(dm.databasePath());
            db.setUserName(QStringLiteral("sysdba"));
            db.setPassword(QStringLiteral("plumtrees"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            q.finish();
            QVERIFY(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// The login window with its controls, shown.
struct Login
{
    // Built on the global *dmData and shown in the constructor; the control pointers are declared
    // after w, so the window and its children exist when they are looked up, and any control not
    // found stays null, which complete() reports.
    TfrmSplash w{*dmData};
    CaptionPanel* panel = w.findChild<CaptionPanel*>(QStringLiteral("RzPanel1"));
    QComboBox* accounts = w.findChild<QComboBox*>(QStringLiteral("RzCbAccountList"));
    QLineEdit* password = w.findChild<QLineEdit*>(QStringLiteral("RzEditPassword"));
    QPushButton* login = w.findChild<QPushButton*>(QStringLiteral("btnLogin"));
    QPushButton* change = w.findChild<QPushButton*>(QStringLiteral("btnChangePSW"));
    QPushButton* close = w.findChild<QPushButton*>(QStringLiteral("btnClose"));

    Login() { w.show(); }
    bool complete() const { return panel && accounts && password && login && change && close; }
    // findData matches the key as a string, because the item data holds "1", "2" and so on; a key
    // not listed, such as 3, gives -1 and clears the selection.
    void select(int key) { accounts->setCurrentIndex(accounts->findData(QString::number(key))); }
    // Types as a user does: an untouched edit stays as it was created.
    void type(const QString& text)
    {
        // Clearing first lets a second type() on the same window replace the text; logIn skips
        // type() for an empty password so that row covers an edit left untouched.
        password->clear();
        QTest::keyClicks(password, text);
    }
};

// The password window with its controls, shown.
struct Modify
{
    TfrmModifyPassword w;
    QLineEdit* old = w.findChild<QLineEdit*>(QStringLiteral("edtOldPassword"));
    QLineEdit* new1 = w.findChild<QLineEdit*>(QStringLiteral("edtPassword1"));
    QLineEdit* new2 = w.findChild<QLineEdit*>(QStringLiteral("edtPassword2"));
    QPushButton* save = w.findChild<QPushButton*>(QStringLiteral("btnSave"));
    QPushButton* abort = w.findChild<QPushButton*>(QStringLiteral("btnAbort"));

    // The key reaches the window as text, the same form the login list keeps in its item data.
    explicit Modify(int key) : w(*dmData, QString::number(key)) { w.show(); }
    bool complete() const { return old && new1 && new2 && save && abort; }
};

// Looks the edits up by name instead of using Modify, so it also works on a dialog reached through
// whenModal; it types without clearing and so expects empty edits.
void fill(QDialog* d, const QString& old, const QString& new1, const QString& new2)
{
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtOldPassword")), old);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtPassword1")), new1);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtPassword2")), new2);
}

// Acts on the modal dialog that the next exec() shows, then closes it if it is still open, so
// that a failed check cannot leave exec() waiting. Gives up after a second.
void whenModal(QObject* context, std::function<void(QDialog*)> act, int tries = 100)
{
    // Polls every 10 ms: while no modal dialog is active it schedules itself again with one try
    // fewer, and at 0 it stops silently, leaving the caller's flag or string unset for the test to
    // catch. nothingSelected passes 20, about 200 ms, which its 300 ms wait outlasts. The timer is
    // tied to context and is dropped if that object is destroyed first.
    QTimer::singleShot(10, context, [context, act, tries] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            if (tries > 0)
                whenModal(context, act, tries - 1);
            return;
        }
        // act may close the dialog or lead to its deletion; the QPointer turns null in that case,
        // so reject() is only called on a dialog that is still there and visible.
        QPointer<QDialog> guard(d);
        act(d);
        if (guard && guard->isVisible())
            guard->reject();
    });
}

// A label or a button yields its text, any other widget its window title; captions() puts the
// window itself first, so the first entry is its title.
QStringList texts(const QList<QWidget*>& widgets)
{
    QStringList out;
    for (QWidget* w : widgets) {
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            out << b->text();
        else
            out << w->windowTitle();
    }
    return out;
}

} // namespace

class TstLogin : public QObject
{
    Q_OBJECT

private slots:
    void accountList()
    {
        Env env;
        Login l;
        QVERIFY(l.complete());
        QStringList names, keys;
        for (int i = 0; i < l.accounts->count(); ++i) {
            names << l.accounts->itemText(i);
            keys << l.accounts->itemData(i).toString();
        }
        // Insertion order was 5, 3, 2, 4, 6; the list follows the keys, and account 3, inactive,
        // is missing.
        QCOMPARE(names, (QStringList{"Administrator", "张三", "空密码", "无密码", "王五"}));
        QCOMPARE(keys, (QStringList{"1", "2", "4", "5", "6"}));
        // -1: no account is preselected, which nothingSelected relies on to get the choose-user
        // box.
        QCOMPARE(l.accounts->currentIndex(), -1);
        QVERIFY(!l.accounts->isEditable());
        // Masked: in a surgery the patient sees the screen.
        QCOMPARE(l.password->echoMode(), QLineEdit::Password);
        QVERIFY(env.presenter.shown.isEmpty());

        // Captions are applied to the panel's direct children only.
        for (const char* name : {"RzCbAccountList", "RzEditPassword", "btnLogin", "btnChangePSW",
                                 "btnClose", "lblUser", "lblPsw", "rzAppCaption"}) {
            QWidget* child = l.w.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(child && child->parentWidget() == l.panel, name);
        }
        // The product label belongs to a second caption panel, RzPanel2, and so is not among
        // RzPanel1's direct children checked above.
        auto* product = l.w.findChild<QLabel*>(QStringLiteral("RzLabel1"));
        QVERIFY(product);
        QVERIFY(qobject_cast<CaptionPanel*>(product->parentWidget()));
        QCOMPARE(product->parentWidget()->objectName(), QStringLiteral("RzPanel2"));
        // Both data sets of the login window must be found, and each must have a provider.
        for (const char* name : {"cdsUser", "CDSModifyPassword"}) {
            auto* ds = l.w.findChild<ClientDataSet*>(QLatin1String(name));
            QVERIFY2(ds && ds->provider(), name);
        }
        // Frameless and with equal minimum and maximum size, so the window cannot be resized.
        QVERIFY(l.w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(l.w.minimumSize(), l.w.maximumSize());
    }

    void nothingSelected_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Chinese") << 1;
        QTest::newRow("English") << 2;
    }

    void nothingSelected()
    {
        QFETCH(int, language);
        Env env(language);
        Login l;
        QVERIFY(l.complete());
        // A correct password is typed, so the refusal can only come from the missing account.
        QTest::keyClicks(l.password, QStringLiteral("admin"));
        bool opened = false;
        // With 20 tries any modal dialog is looked for during about 200 ms; opened stays false
        // only if the change button opened no window.
        whenModal(
            &l.w, [&](QDialog*) { opened = true; }, 20);

        QTest::mouseClick(l.login, Qt::LeftButton);
        QCOMPARE(boxes(env.presenter), QStringList{info(kChooseUser)});
        QTest::mouseClick(l.change, Qt::LeftButton);
        // The change button gives the same Info box as the login button and adds it as a second
        // entry.
        QCOMPARE(boxes(env.presenter), (QStringList{info(kChooseUser), info(kChooseUser)}));
        QTest::qWait(300);
        QVERIFY(!opened);
        // Neither button logs in or closes the window.
        QVERIFY(!env.dm.FCanLogin);
        QVERIFY(l.w.isVisible());
    }

    // Plain rows (1 to 5) are what older databases hold; 6 holds a hash.
    void logIn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name"); // empty: refused

        // Plain rows compare exactly: case, a trailing blank and empty input all fail for account
        // 1, and a doubled quote or an SQL-like string is taken as literal text.
        QTest::newRow("right password") << 1 << "admin"
                                        << "Administrator";
        QTest::newRow("wrong case") << 1 << "Admin"
                                    << "";
        QTest::newRow("trailing blank") << 1 << "admin "
                                        << "";
        QTest::newRow("nothing typed, password set") << 1 << ""
                                                     << "";
        QTest::newRow("quote in password") << 2 << "it's"
                                           << "张三";
        QTest::newRow("quote doubled by the user") << 2 << "it''s"
                                                   << "";
        QTest::newRow("injection attempt") << 1 << "' or '1'='1"
                                           << "";
        // Empty input opens account 4, whose FPsw is '', but never account 5, whose FPsw is NULL,
        // whatever is typed.
        QTest::newRow("empty password, empty stored") << 4 << ""
                                                      << "空密码";
        QTest::newRow("empty password, NULL stored") << 5 << ""
                                                     << "";
        QTest::newRow("any password, NULL stored") << 5 << "x"
                                                   << "";
        // A hash row is as exact as a plain one: case, a trailing blank and empty input are
        // refused.
        QTest::newRow("hash") << 6 << "secret"
                              << "王五";
        QTest::newRow("hash, wrong case") << 6 << "Secret"
                                          << "";
        QTest::newRow("hash, trailing blank") << 6 << "secret "
                                              << "";
        QTest::newRow("hash, nothing typed") << 6 << ""
                                             << "";
    }

    void logIn()
    {
        QFETCH(int, key);
        QFETCH(QString, password);
        QFETCH(QString, name);
        // A row logs in exactly when it names a user; the empty name marks a refusal.
        const bool ok = !name.isEmpty();
        Env env;
        const QString before = env.storedPassword(key);
        // Starting values are the opposite of the expected outcome, so a click that leaves them
        // alone fails: a refused row starts with FCanLogin true and "previous" and must end false
        // with an empty name.
        env.dm.FCanLogin = !ok;
        env.dm.FUserName = QStringLiteral("previous");
        {
            Login l;
            QVERIFY(l.complete());
            l.select(key);
            if (!password.isEmpty())
                l.type(password);

            QTest::mouseClick(l.login, Qt::LeftButton);
            QCOMPARE(env.dm.FCanLogin, ok);
            QCOMPARE(env.dm.FUserName, name);
            // A success shows no box; a refusal shows exactly one Error.
            QCOMPARE(boxes(env.presenter), ok ? QStringList() : QStringList{error(kLoginRefused)});
            // Success hides the window with result Accepted; a refusal keeps it open.
            QCOMPARE(l.w.isVisible(), !ok);
            if (ok) {
                QCOMPARE(env.dm.FUserInterID, key);
                QCOMPARE(l.w.result(), int(QDialog::Accepted));
            }
        }
        if (!ok) {
            // A refused login changes nothing in the row, hash or plain, NULL included.
            QCOMPARE(env.storedPassword(key), before);
            return;
        }
        // A plain row has become the hash of what was typed; a hash row is left as it was.
        QVERIFY(env.holdsHashOf(key, password));
        if (isPasswordHash(before))
            QCOMPARE(env.storedPassword(key), before);

        // The next login is checked against the hash, exactly.
        env.dm.FCanLogin = false;
        // First the password with a blank added, which must be refused, then exactly the password;
        // that refusal is the only box, so the list ends with one Error.
        for (const QString& again : {password + QLatin1Char(' '), password}) {
            Login l;
            l.select(key);
            l.type(again);
            QTest::mouseClick(l.login, Qt::LeftButton);
            QCOMPARE(env.dm.FCanLogin, again == password);
        }
        QCOMPARE(boxes(env.presenter), QStringList{error(kLoginRefused)});
    }

    // Neither the stored hash nor anything else read from the row opens the account.
    void hashIsNoPassword()
    {
        Env env;
        Login l;
        l.select(6);
        // storedPassword(6) is read before the click, so the typed text is the exact content of
        // the row.
        l.type(env.storedPassword(6));
        QTest::mouseClick(l.login, Qt::LeftButton);
        QVERIFY(!env.dm.FCanLogin);
        QCOMPARE(boxes(env.presenter), QStringList{error(kLoginRefused)});
    }

    // A plain row that cannot be converted does not stop a right login; it is converted at a
    // later one.
    void conversionFailureStillLogsIn()
    {
        Env env;
        // The trigger refuses the update that would replace account 2's text with a hash; in the
        // first round the login still succeeds without a box and the row stays "it's", in the
        // second, with the guard gone, it is converted.
        env.refuseUserUpdates();
        for (bool refused : {true, false}) {
            if (!refused)
                env.allowUserUpdates();
            // Reset each round, since the first success leaves it true.
            env.dm.FCanLogin = false;
            Login l;
            l.select(2);
            l.type(QStringLiteral("it's"));
            QTest::mouseClick(l.login, Qt::LeftButton);
            QVERIFY(env.dm.FCanLogin);
            QVERIFY(env.presenter.shown.isEmpty());
            if (refused)
                QCOMPARE(env.storedPassword(2), QStringLiteral("it's"));
            else
                QVERIFY(env.holdsHashOf(2, QStringLiteral("it's")));
        }
    }

    void enterInPasswordLogsIn()
    {
        Env env;
        Login l;
        QVERIFY(l.complete());
        l.select(1);
        l.type(QStringLiteral("admin"));
        // Return in the password edit works like the login button: the dialog is accepted and no
        // box appears.
        QTest::keyClick(l.password, Qt::Key_Return);
        QVERIFY(env.dm.FCanLogin);
        QCOMPARE(l.w.result(), int(QDialog::Accepted));
        QVERIFY(env.presenter.shown.isEmpty());
    }

    // The account is listed when the window opens and then deactivated by another workstation:
    // the check must see the committed state, not an earlier snapshot.
    void accountDeactivatedMeanwhile()
    {
        Env env;
        Login l;
        QVERIFY(l.complete());
        l.select(2);
        QCOMPARE(l.accounts->currentText(), QStringLiteral("张三"));
        // Committed on a separate connection after the window filled its list, so the window must
        // read the row again at login; the list alone still shows the account.
        env.elsewhere(QStringLiteral("update t_user set FUse=0 where FInterID=2"));
        l.type(QStringLiteral("it's"));
        QTest::mouseClick(l.login, Qt::LeftButton);
        QVERIFY(!env.dm.FCanLogin);
        // FUserName comes back empty, as for any refused login, and not as the account's name.
        QCOMPARE(env.dm.FUserName, QString());
        QCOMPARE(boxes(env.presenter), QStringList{error(kLoginRefused)});
        QVERIFY(l.w.isVisible());
    }

    void closeButton()
    {
        Env env;
        Login l;
        QVERIFY(l.complete());
        l.select(1);
        // Close rejects the dialog even with an account selected, and sets no login.
        QTest::mouseClick(l.close, Qt::LeftButton);
        QVERIFY(!l.w.isVisible());
        QCOMPARE(l.w.result(), int(QDialog::Rejected));
        QVERIFY(!env.dm.FCanLogin);
    }

    void changePasswordFromLogin()
    {
        Env env;
        Login l;
        QVERIFY(l.complete());
        l.select(2);
        QString opened;
        // Registered before the click because the change button runs the password window modally;
        // the callback types the account's current password and a new one with blanks at both
        // ends, then saves.
        whenModal(&l.w, [&](QDialog* d) {
            opened = QString::fromLatin1(d->metaObject()->className());
            fill(d, QStringLiteral("it's"), QStringLiteral(" new pw "), QStringLiteral(" new pw "));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnSave")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(l.change, Qt::LeftButton);
        // The class name proves the dialog that opened was the password window.
        QCOMPARE(opened, QStringLiteral("TfrmModifyPassword"));
        QCOMPARE(boxes(env.presenter), QStringList{info(kChanged)});
        // The blanks are kept in what is hashed, and account 1 still holds its plain text, so only
        // the selected account changed.
        QVERIFY(env.holdsHashOf(2, QStringLiteral(" new pw ")));
        QCOMPARE(env.storedPassword(1), QStringLiteral("admin"));
        // Changing a password does not log in.
        QVERIFY(!env.dm.FCanLogin);
        QVERIFY(l.w.isVisible());

        // The new password, blanks included, then logs account 2 in from the same window.
        l.type(QStringLiteral(" new pw "));
        QTest::mouseClick(l.login, Qt::LeftButton);
        QVERIFY(env.dm.FCanLogin);
        QCOMPARE(env.dm.FUserInterID, 2);
    }

    void captions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("login");  // title, RzPanel1's children, RzLabel1
        QTest::addColumn<QStringList>("modify"); // title, labels, buttons
        // Each row lists the window title first and then the captions in the order captions()
        // looks the widgets up.
        QTest::newRow("Chinese") << 1 << QStringList{"登录",       "口腔病历与影像管理系统",
                                                     "登录用户：", "密码：",
                                                     "登录",       "改密码",
                                                     "关闭",       "鹊岭"}
                                 << QStringList{"修改密码",    "原密码*：", "新密码*：",
                                                "校验密码*：", "保存",      "放弃"};
        QTest::newRow("English") << 2 << QStringList{"Log in", "Dental Records and Imaging",
                                                     "User:",  "Password:",
                                                     "Log in", "Change password",
                                                     "Close",  "Larkmoor"}
                                 << QStringList{
                                        "Change Password",    "Old password*:", "New password*:",
                                        "Confirm password*:", "Save",           "Cancel"};
    }

    void captions()
    {
        QFETCH(int, language);
        QFETCH(QStringList, login);
        QFETCH(QStringList, modify);
        Env env(language);
        Login l;
        Modify m(1);
        QVERIFY(l.complete() && m.complete());
        // Puts the window first and then each named child in order, which texts() turns into the
        // title followed by the captions.
        auto find = [](QWidget& w, QStringList names) {
            QList<QWidget*> out{&w};
            for (const QString& n : names)
                out << w.findChild<QWidget*>(n);
            return out;
        };
        QCOMPARE(texts(find(l.w, {"rzAppCaption", "lblUser", "lblPsw", "btnLogin", "btnChangePSW",
                                  "btnClose", "RzLabel1"})),
                 login);
        QCOMPARE(
            texts(find(m.w, {"lblOriginal", "lblNewPsw", "lblCheckPsw", "btnSave", "btnAbort"})),
            modify);
        // Reading captions in either language shows no box.
        QVERIFY(env.presenter.shown.isEmpty());
    }

    // Only the password window follows a language change.
    void languageChangedMessage()
    {
        Env env(1);
        Login l;
        Modify m(1);
        QVERIFY(l.complete() && m.complete());
        // The language changes after both windows are open: the message makes the password window
        // re-caption, while the login window keeps its Chinese texts until applyLanguage is called
        // directly.
        env.setLanguage(2);
        SendMessage(&l.w, WM_LANGUAGE_CHANGED);
        SendMessage(&m.w, WM_LANGUAGE_CHANGED);
        QCOMPARE(m.w.windowTitle(), QStringLiteral("Change Password"));
        QCOMPARE(m.save->text(), QStringLiteral("Save"));
        QCOMPARE(l.w.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(l.login->text(), QStringLiteral("登录"));
        m.w.applyLanguage();
        l.w.applyLanguage();
        QCOMPARE(l.login->text(), QStringLiteral("Log in"));
    }

    void passwordWindow()
    {
        Env env;
        Modify m(1);
        QVERIFY(m.complete());
        for (QLineEdit* e : {m.old, m.new1, m.new2}) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            QCOMPARE(e->parentWidget(), &m.w);
        }
        // Focus starts on the old password.
        QCOMPARE(m.w.focusWidget(), m.old);
        // A title bar but no system menu, and a fixed size.
        QVERIFY(!(m.w.windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(m.w.windowFlags() & Qt::WindowTitleHint);
        QCOMPARE(m.w.minimumSize(), m.w.maximumSize());
        auto* ds = m.w.findChild<ClientDataSet*>(QStringLiteral("cdsModifyPassword"));
        QVERIFY(ds && ds->provider());
        // The password data set must be wired to the provider named dspModifyPassword.
        QCOMPARE(ds->provider()->objectName(), QStringLiteral("dspModifyPassword"));

        // Enter moves on without saving.
        QTest::keyClicks(m.old, QStringLiteral("admin"));
        QTest::keyClick(m.old, Qt::Key_Return);
        QCOMPARE(m.w.focusWidget(), m.new1);
        QTest::keyClick(m.new1, Qt::Key_Return);
        QCOMPARE(m.w.focusWidget(), m.new2);
        QTest::keyClick(m.new2, Qt::Key_Return);
        // Return in the confirm edit moves focus to Save; nothing is saved and no box appears.
        QCOMPARE(m.w.focusWidget(), m.save);
        QVERIFY(env.presenter.shown.isEmpty());

        // Abort hides the window and leaves account 1's "admin" as it was.
        QTest::mouseClick(m.abort, Qt::LeftButton);
        QVERIFY(!m.w.isVisible());
        QCOMPARE(env.storedPassword(1), QStringLiteral("admin"));
    }

    void savePassword_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("box");

        QTest::newRow("mismatch") << 1 << "admin"
                                  << "abc"
                                  << "abd" << error(kMismatch);
        // The two new entries are compared before the old password: a wrong old password with
        // entries differing by one trailing blank still gets the mismatch box.
        QTest::newRow("mismatch before old password") << 1 << "wrong"
                                                      << "abc"
                                                      << "abc " << error(kMismatch);
        // Blanks only count as empty; the old password here is right, so kBlank is the only
        // complaint.
        QTest::newRow("blanks only") << 1 << "admin"
                                     << "   "
                                     << "   " << error(kBlank);
        QTest::newRow("nothing typed") << 1 << "admin"
                                       << ""
                                       << "" << error(kBlank);
        // The old password compares exactly, as at login: case or a trailing blank is refused.
        QTest::newRow("wrong old password") << 1 << "Admin"
                                            << "new"
                                            << "new" << error(kOldWrong);
        QTest::newRow("old password, trailing blank") << 1 << "admin "
                                                      << "new"
                                                      << "new" << error(kOldWrong);
        // Blanks inside the new password are kept, leading and trailing ones included.
        QTest::newRow("blanks kept") << 1 << "admin"
                                     << "  new pw "
                                     << "  new pw " << info(kChanged);
        QTest::newRow("quotes") << 2 << "it's"
                                << "o'k"
                                << "o'k" << info(kChanged);
        // An inactive account can still change its password.
        QTest::newRow("inactive account") << 3 << "old"
                                          << "new"
                                          << "new" << info(kChanged);
        // As at login, an empty old password matches '' in account 4 but not NULL in account 5.
        QTest::newRow("empty old, empty stored") << 4 << ""
                                                 << "set"
                                                 << "set" << info(kChanged);
        QTest::newRow("empty old, NULL stored") << 5 << ""
                                                << "set"
                                                << "set" << error(kOldWrong);
        // For account 6 the old password is checked against the stored hash.
        QTest::newRow("old checked by hash") << 6 << "secret"
                                             << "new"
                                             << "new" << info(kChanged);
        QTest::newRow("hash, trailing blank") << 6 << "secret "
                                              << "new"
                                              << "new" << error(kOldWrong);
        // Only the hash is stored, so the column's width no longer limits the password.
        QTest::newRow("longer than the column")
            << 1 << "admin" << QString(201, 'p') << QString(201, 'p') << info(kChanged);
    }

    void savePassword()
    {
        QFETCH(int, key);
        QFETCH(QString, old);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, box);
        Env env;
        // Read before the window opens, so a refusal can be compared with the row as it was.
        const QString before = env.storedPassword(key);
        Modify m(key);
        QVERIFY(m.complete());
        fill(&m.w, old, new1, new2);
        QTest::mouseClick(m.save, Qt::LeftButton);
        // Every save gives exactly one box.
        QCOMPARE(boxes(env.presenter), QStringList{box});
        // Only the kChanged box counts as saved.
        const bool saved = box == info(kChanged);
        // Stored as the hash of the new password as typed, never as its text.
        if (saved)
            QVERIFY(env.holdsHashOf(key, new1));
        else
            QCOMPARE(env.storedPassword(key), before);
        // The window closes only after a save, with result Accepted; any refusal keeps it open for
        // another try.
        QCOMPARE(m.w.isVisible(), !saved);
        if (saved)
            QCOMPARE(m.w.result(), int(QDialog::Accepted));
    }

    // The engine refuses the write (a trigger stands for any failure): one error box, the old
    // password still stored, and the window open for another try that then succeeds.
    void failedStore()
    {
        Env env;
        env.refuseUserUpdates();
        Modify m(1);
        QVERIFY(m.complete());
        fill(&m.w, QStringLiteral("admin"), QStringLiteral("next"), QStringLiteral("next"));
        QTest::mouseClick(m.save, Qt::LeftButton);
        // One box only, whose text is checked by substring, so only the exception's message has to
        // appear in it.
        QCOMPARE(env.presenter.shown.size(), 1);
        QVERIFY(
            env.presenter.shown.first().text.contains(QLatin1String("password writes refused")));
        QVERIFY(m.w.isVisible());
        QCOMPARE(env.storedPassword(1), QStringLiteral("admin"));

        // The record is cleared and the guard lifted; Save is pressed again on the same window
        // with the same entries still typed.
        env.presenter.shown.clear();
        env.allowUserUpdates();
        QTest::mouseClick(m.save, Qt::LeftButton);
        QCOMPARE(boxes(env.presenter), QStringList{info(kChanged)});
        QVERIFY(env.holdsHashOf(1, QStringLiteral("next")));
        QVERIFY(!m.w.isVisible());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, data slots
// first feeding their rows.
QTEST_MAIN(TstLogin)
#include "tst_login.moc"
