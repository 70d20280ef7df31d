/*
 * Manages login accounts as a list window over every t_user row, ordered by key. The ListWindow
 * base gets its new keys from kNewKey, and the provider writes rows back with the three statements
 * below. This class supplies the window's inputs and views, shows the current row, checks input
 * and fills the row on save. Passwords are kept only as hashes: the field is always cleared on
 * display, and an empty field on modify keeps the stored hash. Administrator rows have Edit, Save
 * and Delete disabled while browsing.
 */
#include "user.h"

#include "captionpanel.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dmdata.h"
#include "errorpath.h"
#include "listrow.h"
#include "logging.h"
#include "messagebox.h"
#include "passwordhash.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The named parameters match the dataset's field names, so each saved row supplies its own values.
const QString kModify = QStringLiteral("update t_user set FAccount=:FAccount,FName=:FName,"
                                       "FPsw=:FPsw,FIsAdmin=:FIsAdmin,FUse=:FUse where "
                                       "FInterID=:FInterID");
const QString kInsert =
    QStringLiteral("insert into t_user(FInterID,FAccount,FName,FPsw,FIsAdmin,FUse) "
                   "values(:FInterID,:FAccount,:FName,:FPsw,:FIsAdmin,:FUse)");
const QString kDelete = QStringLiteral("delete from t_user  where FInterID=:FInterID");
// Gives the next key as max + 1, or 1 for an empty table; keys 1, 2 and 7 yield 8.
const QString kNewKey =
    QStringLiteral("select case  when max(FInterID) is null then 1 else  max(FInterID)+1 end as "
                   "FMaxInterID from t_user");

// The in-use column as a check box: ticked for 1, clear for anything else.
class CheckColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only changes how the cell is painted: "1" ticks the box, while "0", empty or any other text
    // clears it, and the text is hidden so the box alone shows.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState =
            index.data().toString() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
    }
};

} // namespace

TfrmUser::TfrmUser(TdmData& data, QWidget* parent)
    // A title but no system buttons: the window is left with Close.
    : ListWindow(data, kNewKey, parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("用户管理"));

    cdsUser =
        newDataSet(this, m_data, QStringLiteral("cdsUser"), dspUser, QStringLiteral("dspUser"));
    // Edits of cdsUser are written back through these three statements.
    dspUser->setUpdateStatements(kModify, kInsert, kDelete);

    buildWindow();
    followList(cdsUser);
    cxGrid1DBTableView1->setDataSet(cdsUser);
    // The window opens in browse state with the inputs disabled until Edit or New.
    setInputState(false);
    guarded(lcRecords, [this] {
        m_data.OpenClientDataset(*cdsUser,
                                 QStringLiteral("select * from t_user order by FInterID asc"));
    });
    // Longer names than the column holds are refused while typing. The password is stored as
    // its hash, whatever its length; the limit only keeps typing sensible.
    edtUser->setMaxLength(nameLength(*cdsUser));
    edtPassword->setMaxLength(200);
    applyLanguage();
}

void TfrmUser::buildWindow()
{
    // The captioned controls must be direct children of the top panel.
    PanelInput = new CaptionPanel(this);
    PanelInput->setObjectName(QStringLiteral("PanelInput"));
    edtUser = makeInput(PanelInput, lblUser, "lblUser", QStringLiteral("用户："), "edtUser");
    edtPassword =
        makeInput(PanelInput, lblPassword, "lblPassword", QStringLiteral("密码："), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    makeUseBox(PanelInput);

    auto* input = new QGridLayout(PanelInput);
    input->setContentsMargins(10, 10, 10, 10);
    input->addWidget(lblUser, 0, 0);
    input->addWidget(edtUser, 0, 1);
    input->addWidget(lblPassword, 1, 0);
    input->addWidget(edtPassword, 1, 1);
    input->addWidget(chkUse, 2, 1);
    input->setColumnStretch(1, 1);

    cxGrid1DBTableView1 = new DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1FNAME"),
                                   QStringLiteral("FNAME"), QStringLiteral("名称"));
    // addColumn returns the column index, which the following lines use to attach the delegate,
    // hide the column and fix its width.
    const int use = cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1FUSE"),
                                                   QStringLiteral("FUSE"), QStringLiteral("启用"));
    const int psw = cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1FPSW"),
                                                   QStringLiteral("FPSW"), QStringLiteral("密码"));
    cxGrid1DBTableView1->setItemDelegateForColumn(use,
                                                  new CheckColumnDelegate(cxGrid1DBTableView1));
    // The password hash is loaded with the row but never displayed.
    cxGrid1DBTableView1->setColumnHidden(psw, true);
    holdColumns(cxGrid1DBTableView1);
    QHeaderView* header = cxGrid1DBTableView1->horizontalHeader();
    // Section 0 is the name column, which takes all spare width; the in-use column stays at 90
    // pixels.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(use, QHeaderView::Fixed);
    header->resizeSection(use, 90);

    // Deleting accounts is not offered: the button does nothing.
    makeButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PanelInput);
    layout->addWidget(cxGrid1DBTableView1, 1);
    auto* moves = new QHBoxLayout;
    moves->addWidget(btnPrior);
    moves->addWidget(btnNext);
    moves->addStretch();
    layout->addLayout(moves);
    layout->addLayout(actionRow());
    resize(520, 480);
}

// Runs modally and returns nothing; changes are already saved through the dataset when the window
// closes.
void TfrmUser::run(TdmData& data, QWidget* parent)
{
    TfrmUser w(data, parent);
    w.exec();
}

void TfrmUser::applyLanguage()
{
    guarded(lcRecords, [this] {
        // Captions are looked up under the "User" section for the panel, the form and the grid
        // separately.
        m_data.ChangeLanguage(PanelInput, QStringLiteral("User"), QStringLiteral("PanelInput"));
        m_data.ChangeLanguage(this, QStringLiteral("User"), QStringLiteral("Form"));
        m_data.ChangeLanguage(cxGrid1DBTableView1, QStringLiteral("User"), QStringLiteral("Grid"));
        m_data.SetFormName(this, QStringLiteral("User"));
    });
}

bool TfrmUser::currentIsAdmin() const
{
    // With no current row the result is false, so browsing leaves the buttons enabled.
    if (!hasCurrentRow(*cdsUser))
        return false;
    // A missing flag counts as 0, an ordinary account.
    return cdsUser->value(QStringLiteral("FIsAdmin")).toInt() != 0;
}

QList<QWidget*> TfrmUser::inputs() const
{
    // Only the fields that editing unlocks; the grid is listed separately by views.
    return {edtUser, edtPassword, chkUse};
}

QList<QWidget*> TfrmUser::views() const
{
    return {cxGrid1DBTableView1};
}

// Runs for the current row: an administrator row disables Delete, Edit and Save, and any other row
// enables them again.
void TfrmUser::browsing()
{
    // The administrator's row stays locked.
    const bool ordinary = !currentIsAdmin();
    btnDelete->setEnabled(ordinary);
    btnEdit->setEnabled(ordinary);
    btnSave->setEnabled(ordinary);
    showCurrent();
}

void TfrmUser::showCurrent()
{
    if (!hasCurrentRow(*cdsUser))
        return;
    edtUser->setText(cdsUser->value(QStringLiteral("FName")).toString());
    // Only a hash is stored, and a password is never shown: typing one replaces it.
    edtPassword->clear();
    showUse(*cdsUser);
}

void TfrmUser::clearInputs()
{
    edtUser->clear();
    edtPassword->clear();
    chkUse->setChecked(false);
}

bool TfrmUser::acceptInput(bool inserting)
{
    // Only the trimmed name is tested, so an all-space name is refused, though an accepted name is
    // stored untrimmed.
    if (edtUser->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("用户名不能为空！"));
        edtUser->setFocus();
        return false;
    }
    // A modification left empty keeps the stored password; a new account needs one.
    if (inserting && edtPassword->text().isEmpty()) {
        ShowInfo(QStringLiteral("密码不能为空！"));
        edtPassword->setFocus();
        return false;
    }
    return true;
}

void TfrmUser::fillRow(ClientDataSet& list, bool inserting)
{
    // Accounts created here are never administrators; a modification leaves the flag as stored.
    if (inserting)
        list.setValue(QStringLiteral("FIsAdmin"), 0);
    const QString name = edtUser->text();
    // The login account and the display name always receive the same text.
    list.setValue(QStringLiteral("FAccount"), name);
    list.setValue(QStringLiteral("FName"), name);
    const QString password = edtPassword->text();
    // An empty field leaves FPsw alone: the stored hash on modify, while on insert acceptInput has
    // already refused an empty password.
    if (!password.isEmpty())
        list.setValue(QStringLiteral("FPsw"), hashPassword(password));
}
