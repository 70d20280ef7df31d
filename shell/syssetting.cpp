/*
 * Shows the stored interface language in a combo box, lets the user pick another and writes it
 * back to the common/language row of t_sys. The constructor opens that row through cdsLanguage,
 * shows its value, remembers it in FOldLanguageIndex and applies this dialog's own captions. A
 * pick only edits the dataset. btnYesClick posts and applies the edit; when the value changed, it
 * re-reads the language and sends WM_LANGUAGE_CHANGED to each listed window that is open. event()
 * answers that message by applying the captions again.
 */
#include "syssetting.h"

#include "clientdataset.h"
#include "dmdata.h"
#include "errorpath.h"
#include "formlookup.h"
#include "logging.h"
#include "windowmessages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfrmSysSetting::TfrmSysSetting(TdmData& data, QWidget* parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmSysSetting"));
    setWindowTitle(QStringLiteral("选择"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    RzLblLanguage = new QLabel(QStringLiteral("界面语言："), this);
    RzLblLanguage->setObjectName(QStringLiteral("RzLblLanguage"));
    RzDBComboBox1 = new QComboBox(this);
    RzDBComboBox1->setObjectName(QStringLiteral("RzDBComboBox1"));
    RzDBComboBox1->addItem(QStringLiteral("Chinese |  中文"), QStringLiteral("1"));
    RzDBComboBox1->addItem(QStringLiteral("English   |  英文"), QStringLiteral("2"));
    RzDBComboBox1->setMinimumWidth(180);
    btnYes = new QPushButton(QStringLiteral("确定"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->setVerticalSpacing(18);
    grid->addWidget(RzLblLanguage, 0, 0);
    grid->addWidget(RzDBComboBox1, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 1, 0, 1, 2);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    cdsLanguage = newDataSet(this, m_data, QStringLiteral("cdsLanguage"), dspLanguage,
                             QStringLiteral("dspLanguage"));
    // Only FValue is written, matched by FCatalog and FKey, so applying changes touches just this
    // one setting row.
    dspLanguage->setUpdateStatements(
        QStringLiteral("update t_sys set FValue=:FValue where FCatalog=:FCatalog and FKey=:FKey"),
        QString(), QString());

    // activated fires on a user's choice, not on setCurrentIndex, so showing the stored value
    // never marks the dataset edited. With no setting row the pick is shown but never stored.
    connect(RzDBComboBox1, &QComboBox::activated, this, guardedSlot(lcShell, [this](int index) {
                if (cdsLanguage->isEmpty())
                    return;
                cdsLanguage->edit();
                cdsLanguage->setValue(QStringLiteral("FValue"), RzDBComboBox1->itemData(index));
            }));
    connect(btnYes, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmSysSetting::btnYesClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    m_data.OpenClientDataset(*cdsLanguage,
                             QStringLiteral("select * from t_sys where FCatalog=? and FKey=?"),
                             {QStringLiteral("common"), QStringLiteral("language")});
    showStoredValue();
    // A missing row counts as 0. btnYesClick compares the saved value against this to decide
    // whether the open windows must be told.
    FOldLanguageIndex =
        cdsLanguage->isEmpty() ? 0 : cdsLanguage->value(QStringLiteral("FValue")).toInt();
    // The windows that receive WM_LANGUAGE_CHANGED after a change. This dialog's own class is
    // among them, so it also re-applies its captions through event() when it is found.
    FArrayFormClassName = {
        QStringLiteral("TfrmMain"),          QStringLiteral("TfrmFindBook"),
        QStringLiteral("TfrmSeeOnePatient"), QStringLiteral("TfrmSplash"),
        QStringLiteral("TfrmZoomImage"),     QStringLiteral("TfrmTakePicture"),
        QStringLiteral("TfrmUser"),          QStringLiteral("TfrmModifyPassword"),
        QStringLiteral("TfrmMemo"),          QStringLiteral("TfmBasicInfo"),
        QStringLiteral("TfrmSelectItem"),    QStringLiteral("TfrmSysSetting")};
    applyLanguage();
}

void TfrmSysSetting::showStoredValue()
{
    // Without the setting row there is nothing to show or store.
    const QVariant v =
        cdsLanguage->isEmpty() ? QVariant() : cdsLanguage->value(QStringLiteral("FValue"));
    // findData gives -1 for a missing row or for a value that matches no item, which leaves the
    // combo box with nothing selected.
    RzDBComboBox1->setCurrentIndex(RzDBComboBox1->findData(v.toString()));
}

void TfrmSysSetting::applyLanguage()
{
    // Without a known language the captions cannot be read: reported, design captions kept, and
    // the window still lets a language be chosen.
    guarded(lcShell, [this] {
        m_data.ChangeLanguage(this, QStringLiteral("setting"), QStringLiteral("Form"));
        m_data.SetFormName(this, QStringLiteral("setting"));
    });
}

void TfrmSysSetting::btnYesClick()
{
    // Posts a pending combo-box edit so that ApplyUpdateCDSToDB has it to write.
    cdsLanguage->checkBrowseMode();
    m_data.ApplyUpdateCDSToDB({cdsLanguage});
    const int chosen =
        cdsLanguage->isEmpty() ? 0 : cdsLanguage->value(QStringLiteral("FValue")).toInt();
    // For example, a stored 1 changed to 2 re-reads the language and notifies the open windows.
    // Choosing the same value again just closes the dialog.
    if (chosen != FOldLanguageIndex) {
        m_data.GetLanguage();
        for (const QString& name : FArrayFormClassName) {
            // Windows that are not open at the moment are skipped.
            if (QWidget* w = FindFormByClassName(name))
                SendMessage(w, WM_LANGUAGE_CHANGED);
        }
    }
    accept();
}

bool TfrmSysSetting::event(QEvent* e)
{
    // WM_LANGUAGE_CHANGED arrives as a custom event type. It is consumed here and not passed on to
    // QDialog.
    if (int(e->type()) == WM_LANGUAGE_CHANGED) {
        applyLanguage();
        return true;
    }
    return QDialog::event(e);
}
