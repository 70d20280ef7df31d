/*
 * Implements the shared behaviour of list-keeping windows: it builds the buttons, inputs and
 * action row, wires each button to an action, and switches the window between browsing and typing.
 * FAction records whether Save appends or edits. setInputState opens the inputs and holds the
 * views and moving buttons still while a row is typed, and shows the current row again on the way
 * back. Save asks the subclass to accept the input, then hands storeListRow a routine that reads a
 * new row's key and fills the row. Subclasses supply the list, the inputs, the views and how a row
 * is shown and filled.
 */
#include "listwindow.h"

#include "clientdataset.h"
#include "datagrid.h"
#include "dmdata.h"
#include "errorpath.h"
#include "listrow.h"
#include "logging.h"
#include "namedwidgets.h"
#include "windowmessages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

namespace {

// The two values FAction takes besides empty; setInputState and btnSaveClick compare against them.
const QString kInsert = QStringLiteral("insert");
const QString kEdit = QStringLiteral("edit");

} // namespace

ListWindow::ListWindow(TdmData& data, const QString& newKeySql, QWidget* parent,
                       Qt::WindowFlags flags)
    : QDialog(parent, flags), m_data(data), m_newKeySql(newKeySql)
{
}

void ListWindow::makeButtons(QWidget* parent)
{
    btnPrior = makeButton(parent, "btnPrior", QStringLiteral("上条"));
    btnNext = makeButton(parent, "btnNext", QStringLiteral("下条"));
    btnInsert = makeButton(parent, "btnInsert", QStringLiteral("插入"));
    btnDelete = makeButton(parent, "btnDelete", QStringLiteral("删除"));
    btnEdit = makeButton(parent, "btnEdit", QStringLiteral("编辑"));
    btnCancel = makeButton(parent, "btnCancel", QStringLiteral("撤销"));
    btnSave = makeButton(parent, "btnSave", QStringLiteral("保存"));
    btnClose = makeButton(parent, "btnClose", QStringLiteral("关闭"));

    // Wraps each action in guardedSlot under lcRecords and drops the clicked flag, so every action
    // below is a plain call.
    const auto slot = [this](auto action) {
        return guardedSlot(lcRecords, [this, action](bool) { action(); });
    };
    connect(btnPrior, &QPushButton::clicked, this, slot([this] { step(false); }));
    connect(btnNext, &QPushButton::clicked, this, slot([this] { step(true); }));
    connect(btnInsert, &QPushButton::clicked, this, slot([this] { btnInsertClick(); }));
    connect(btnEdit, &QPushButton::clicked, this, slot([this] { btnEditClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, slot([this] { btnCancelClick(); }));
    connect(btnSave, &QPushButton::clicked, this, slot([this] { btnSaveClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, slot([this] { deleteCurrent(); }));
    // Close goes straight to accept, without the guard.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void ListWindow::makeUseBox(QWidget* parent)
{
    chkUse = new QCheckBox(QStringLiteral("启用"), parent);
    chkUse->setObjectName(QStringLiteral("chkUse"));
}

QLineEdit* ListWindow::makeInput(QWidget* panel, QLabel*& label, const char* labelName,
                                 const QString& caption, const char* editName)
{
    label = makeNamed<QLabel>(panel, labelName);
    label->setText(caption);
    auto* input = makeNamed<QLineEdit>(panel, editName);
    label->setBuddy(input);
    return input;
}

QHBoxLayout* ListWindow::actionRow() const
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : {btnInsert, btnDelete, btnEdit, btnCancel, btnSave, btnClose})
        row->addWidget(b);
    return row;
}

void holdColumns(DataGrid* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
}

int ListWindow::nameLength(const ClientDataSet& list)
{
    const int name = list.fieldIndex(QStringLiteral("FName"));
    const int size = name >= 0 ? list.field(name).size : 0;
    // A missing FName column or one without a size gives 200; a column sized 40 gives 40.
    return size > 0 ? size : 200;
}

void ListWindow::followList(ClientDataSet* list)
{
    // Only the list the buttons work on updates the inputs, and only while browsing, so a cursor
    // move never overwrites a row being typed.
    connect(list, &ClientDataSet::currentChanged, this, guardedSlot(lcRecords, [this, list](int) {
                // While browsing, the inputs always show the row under the cursor, however it
                // got there.
                if (list == currentList() && !m_input)
                    browsing();
            }));
}

void ListWindow::showUse(const ClientDataSet& list)
{
    const QVariant use = list.value(QStringLiteral("FUse"));
    // A null FUse, or any value other than 0 or 1 (for example 2), leaves the box as it was.
    if (!use.isNull() && use.toInt() == 1)
        chkUse->setChecked(true);
    else if (!use.isNull() && use.toInt() == 0)
        chkUse->setChecked(false);
}

void ListWindow::setInputState(bool input)
{
    // Set before anything else, so the call to browsing below, and followList's handler, already
    // see the new state.
    m_input = input;
    for (QWidget* w : inputs())
        w->setEnabled(input);
    for (QWidget* w : views())
        w->setEnabled(!input);
    btnPrior->setEnabled(!input);
    btnNext->setEnabled(!input);
    btnDelete->setEnabled(!input);
    // While typing, only the running action's button stays.
    btnInsert->setEnabled(!input || FAction == kInsert);
    btnEdit->setEnabled(!input || FAction == kEdit);
    btnSave->setEnabled(input);
    if (!input)
        browsing();
}

void ListWindow::step(bool forward)
{
    ClientDataSet* list = currentList();
    // On an empty list the cursor stays put, but showCurrent still runs.
    if (!list->isEmpty()) {
        if (forward)
            list->next();
        else
            list->prior();
    }
    showCurrent();
}

void ListWindow::btnInsertClick()
{
    FAction = kInsert;
    setInputState(true);
    clearInputs();
    inputs().constFirst()->setFocus();
}

void ListWindow::btnEditClick()
{
    ClientDataSet* list = currentList();
    // On an inactive or empty list, or when the subclass refuses, nothing happens and FAction
    // keeps its value.
    if (!list->isActive() || list->isEmpty() || !canEdit())
        return;
    FAction = kEdit;
    setInputState(true);
    showCurrent();
    inputs().constFirst()->setFocus();
}

void ListWindow::btnCancelClick()
{
    FAction.clear();
    setInputState(false);
    showCurrent();
}

void ListWindow::btnSaveClick()
{
    // With no running action, Save just returns to browsing.
    if (FAction.isEmpty()) {
        setInputState(false);
        return;
    }
    const bool inserting = FAction == kInsert;
    // A refusal keeps the inputs open and FAction unchanged.
    if (!acceptInput(inserting))
        return;
    ClientDataSet* list = currentList();
    if (!inserting && list->isEmpty())
        return;
    // The routine runs again on each attempt. A new row's key is read from m_newKeySql inside it,
    // so a retry takes a fresh key. FUse becomes 1 or 0 from the box.
    const bool stored = storeListRow(m_data, *list, [&] {
        if (inserting) {
            const QVariant key = m_data.GetScular(m_newKeySql);
            list->append();
            list->setValue(QStringLiteral("FInterID"), key);
        } else {
            list->edit();
        }
        fillRow(*list, inserting);
        list->setValue(QStringLiteral("FUse"), chkUse->isChecked() ? 1 : 0);
    });
    // On failure the typed row stays open for another try.
    if (!stored)
        return;
    // Stored: a second Save must not store the row again.
    FAction.clear();
    setInputState(false);
    showCurrent();
}

bool ListWindow::event(QEvent* e)
{
    // The language-change message is handled and consumed here; every other event goes to QDialog.
    if (e->type() == QEvent::Type(WM_LANGUAGE_CHANGED)) {
        guarded(lcRecords, [this] { applyLanguage(); });
        return true;
    }
    return QDialog::event(e);
}
