/*
 * Dialog that replaces one account's stored password once the old one has been verified. The
 * constructor builds three masked fields and two buttons, binds a dataset whose provider is given
 * only an update of FPsw by FInterID, and applies captions. btnSaveClick first validates the two
 * new entries, then inside retriedWrite reads the account row, checks the old password with
 * passwordMatches and writes hashPassword of the new one. The event filter turns Enter into a move
 * to the next field, and a language-change event reruns the caption routine.
 */
#include "modifypassword.h"

#include "clientdataset.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "messagebox.h"
#include "passwordhash.h"
#include "transaction.h"
#include "windowmessages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmModifyPassword::TfrmModifyPassword(TdmData& data, const QString& userInterID, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FUserInterID(userInterID), m_data(data)
{
    setObjectName(QStringLiteral("frmModifyPassword"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto makeLabel = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto makeEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
        // Every field sends its key presses through eventFilter below, which turns Enter into a
        // focus move.
        e->installEventFilter(this);
        return e;
    };
    lblOriginal = makeLabel("lblOriginal", QStringLiteral("原密码*："));
    lblNewPsw = makeLabel("lblNewPsw", QStringLiteral("新密码*："));
    lblCheckPsw = makeLabel("lblCheckPsw", QStringLiteral("校验密码*："));
    edtOldPassword = makeEdit("edtOldPassword");
    edtPassword1 = makeEdit("edtPassword1");
    edtPassword2 = makeEdit("edtPassword2");
    lblOriginal->setBuddy(edtOldPassword);
    lblNewPsw->setBuddy(edtPassword1);
    lblCheckPsw->setBuddy(edtPassword2);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnAbort = new QPushButton(QStringLiteral("放弃"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(lblOriginal, 0, 0);
    grid->addWidget(edtOldPassword, 0, 1);
    grid->addWidget(lblNewPsw, 1, 0);
    grid->addWidget(edtPassword1, 1, 1);
    grid->addWidget(lblCheckPsw, 2, 0);
    grid->addWidget(edtPassword2, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnAbort);
    grid->addLayout(buttons, 4, 0, 1, 2);
    setFixedSize(420, 180);

    setTabOrder(edtOldPassword, edtPassword1);
    setTabOrder(edtPassword1, edtPassword2);
    setTabOrder(edtPassword2, btnSave);
    setTabOrder(btnSave, btnAbort);
    edtOldPassword->setFocus();

    connect(btnSave, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmModifyPassword::btnSaveClick));
    connect(btnAbort, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmModifyPassword::btnAbortClick));

    cdsModifyPassword = newDataSet(this, m_data, QStringLiteral("cdsModifyPassword"),
                                   dspModifyPassword, QStringLiteral("dspModifyPassword"));
    // Only the update statement is given and the insert and delete statements stay empty, since
    // this dialog only edits an existing row.
    dspModifyPassword->setUpdateStatements(
        QStringLiteral("update t_user set FPsw=:FPsw where FInterID=:FInterID"), QString(),
        QString());

    // Runs last, once every child exists, so the caption routine reaches all of them.
    applyLanguage();
}

void TfrmModifyPassword::applyLanguage()
{
    guarded(lcShell, [this] {
        m_data.SetFormName(this, QStringLiteral("ModifyPassword"));
        m_data.ChangeLanguage(this, QStringLiteral("ModifyPassword"), QStringLiteral("Form"));
    });
}

void TfrmModifyPassword::btnSaveClick()
{
    // Equality is tested before emptiness: two entries of "  " pass this test and fail the next,
    // while "abc" and "abd" stop here. The blank test trims, but the hash is made from the
    // untrimmed text, so " abc " is stored with its spaces.
    if (edtPassword1->text() != edtPassword2->text()) {
        ShowError(QStringLiteral("密码与密码校验不一致，请重新输入"));
        return;
    }
    if (edtPassword1->text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("密码不能为空，请重新输入"));
        return;
    }
    // The old password is checked and the new hash written in one transaction, against the
    // committed state; a failure leaves the stored password as it was and the window open, and
    // nothing half-stored waits in the dataset for a later save.
    const bool matched = retriedWrite(
        m_data,
        [&] {
            cdsModifyPassword->close();
            cdsModifyPassword->setCommandText(
                QStringLiteral("select * from t_user  where FInterID=?"));
            cdsModifyPassword->setParams({FUserInterID});
            cdsModifyPassword->open();
            // Zero rows or more than one count as a wrong old password, so an unknown key gets the
            // same error as a mistyped password.
            if (cdsModifyPassword->recordCount() != 1 ||
                !passwordMatches(cdsModifyPassword->value(QStringLiteral("Fpsw")).toString(),
                                 edtOldPassword->text())) {
                cdsModifyPassword->close();
                return false; // nothing written: the commit ends the read quietly
            }
            // first() positions on the single row so that edit() and setValue change it; post()
            // records the change in the dataset, and the apply call sends it within the current
            // transaction.
            cdsModifyPassword->first();
            cdsModifyPassword->edit();
            cdsModifyPassword->setValue(QStringLiteral("Fpsw"), hashPassword(edtPassword1->text()));
            cdsModifyPassword->post();
            m_data.ApplyUpdateCDSToDB_NoInternalTrans({cdsModifyPassword});
            return true;
        },
        [this] { cdsModifyPassword->close(); });
    if (!matched) {
        ShowError(QStringLiteral("帐号、户名或者密码不正确！"));
        return;
    }
    ShowInfo(QStringLiteral("密码已经修改成功 ！"));
    accept();
}

void TfrmModifyPassword::btnAbortClick()
{
    reject();
}

bool TfrmModifyPassword::event(QEvent* e)
{
    // A custom event type sent on a language switch; it is consumed here and reapplies the
    // captions instead of going on to QDialog.
    if (e->type() == QEvent::Type(WM_LANGUAGE_CHANGED)) {
        applyLanguage();
        return true;
    }
    return QDialog::event(e);
}

bool TfrmModifyPassword::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on to the next field instead of pressing the default button.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Maps each field to the one after it; the last field only moves focus to btnSave without
        // clicking it, so saving still needs a further key press or a click.
        QWidget* next = watched == edtOldPassword ? edtPassword1
                        : watched == edtPassword1 ? edtPassword2
                        : watched == edtPassword2 ? static_cast<QWidget*>(btnSave)
                                                  : nullptr;
        // Only Return and Enter are taken; other keys, and key presses in any watched object not
        // listed, go on to QDialog::eventFilter unchanged.
        if (next && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
