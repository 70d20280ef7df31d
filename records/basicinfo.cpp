/*
 * Maintains two dictionaries stored as rows of t_subMessage, told apart by FTypeID, each shown on
 * its own tab with its own data set. The base list window does the browsing and the input. This
 * class tells it which list is current, which pageChange picks from the active tab. It also says
 * which widgets are inputs and views, how a row is shown and filled, and how one is deleted. Both
 * data sets write back through the same update, insert and delete statements, keyed on FInterID. A
 * dictionary change notice reloads both lists at once while browsing; otherwise m_listsChanged
 * holds the reload until browsing() runs again.
 */
#include "basicinfo.h"

#include "captionpanel.h"
#include "changenotices.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dmdata.h"
#include "errorpath.h"
#include "listrow.h"
#include "logging.h"
#include "messagebox.h"
#include "texts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// FInterID is set to the same value it is matched on, so the key never changes; FTypeID is written
// from the row, which fillRow fills from the active tab.
const QString kModify = QStringLiteral(
    "update t_subMessage set FInterID=:FInterID,FName=:FName,FTypeID=:FTypeID,FUSE=:FUSE where "
    "FInterID=:FInterID");
const QString kInsert = QStringLiteral("insert into t_subMessage(FInterID,FName,FTypeID,FUSE) "
                                       "values(:FInterID,:FName,:FTypeID,:FUSE)");
const QString kDelete = QStringLiteral("delete from t_subMessage  where FInterID=:FInterID");
// The new key is one above the highest FInterID over every type in the table, not just the tab's
// type: keys 1 to 7 give 8. On an empty table max is null and the key is 1.
const QString kNewKey =
    QStringLiteral("select case  when max(FInterID) is null then 1 else  max(FInterID)+1 end as "
                   "FMaxInterID from t_subMessage");

// Builds a grid with a single FNAME column under the given caption, stretched to the full width of
// the tab.
DataGrid* makeList(QWidget* parent, const char* name, const QString& column, const QString& caption)
{
    auto* g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->addColumn(column, QStringLiteral("FNAME"), caption);
    holdColumns(g);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return g;
}

} // namespace

TfmBasicInfo::TfmBasicInfo(TdmData& data, QWidget* parent)
    : ListWindow(data, kNewKey, parent,
                 Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmBasicInfo"));
    setWindowTitle(QStringLiteral("基础资料"));

    // cdsCheckDelete gets no update statements: it only reads, for the in-use test in
    // deleteCurrent.
    cdsUnit =
        newDataSet(this, m_data, QStringLiteral("cdsUnit"), dspUnit, QStringLiteral("dspUnit"));
    dspUnit->setUpdateStatements(kModify, kInsert, kDelete);
    cdsMedicineList = newDataSet(this, m_data, QStringLiteral("cdsMedicineList"), dspMedicineList,
                                 QStringLiteral("dspMedicineList"));
    dspMedicineList->setUpdateStatements(kModify, kInsert, kDelete);
    cdsCheckDelete = newDataSet(this, m_data, QStringLiteral("cdsCheckDelete"), dspCheckDelete,
                                QStringLiteral("dspCheckDelete"));

    buildWindow();

    // The lists are loaded before the name length is read from cdsUnit and before the grids are
    // bound to their data sets.
    guarded(lcRecords, [this] { reloadLists(); });
    edtName->setMaxLength(nameLength(*cdsUnit));

    GridUnit->setDataSet(cdsUnit);
    GridMedicine->setDataSet(cdsMedicineList);
    followList(cdsUnit);
    followList(cdsMedicineList);

    // Sets FInfoType and FCurrentCDS for the tab shown at start, the units tab added first, before
    // applyLanguage picks the item label by FInfoType.
    pageChange();
    applyLanguage();
    // Connected last, so no notice is handled before the lists and the current list are set up.
    connect(&m_data.changeNotices(), &ChangeNotices::dictionariesChanged, this,
            guardedSlot(lcRecords, this, &TfmBasicInfo::dictionariesChanged));
}

void TfmBasicInfo::reloadLists()
{
    // Example: with entry 12 current, a reload that still holds 12 lands on it again. If 12 is
    // gone, or the list was empty or closed, the position is whatever GetDataset leaves.
    const auto reload = [this](ClientDataSet& list, const QString& sql) {
        const QVariant current = list.isActive() && !list.isEmpty()
                                     ? list.value(QStringLiteral("FInterID"))
                                     : QVariant();
        m_data.GetDataset(list, sql);
        if (current.isValid())
            list.locate(QStringLiteral("FInterID"), current);
    };
    reload(*cdsUnit, QStringLiteral("select * from t_subMessage where FTypeID=4 "
                                    "order by FInterID asc "));
    reload(*cdsMedicineList, QStringLiteral("select * from t_subMessage where FTypeID=5 order by "
                                            "FInterID asc "));
}

void TfmBasicInfo::dictionariesChanged()
{
    // During input only the flag records the notice, so several notices before the input ends
    // still give a single reload.
    m_listsChanged = true;
    if (!m_input)
        browsing();
}

void TfmBasicInfo::browsing()
{
    // std::exchange reads and clears the flag in one step, and the base browsing runs only after
    // the lists are fresh.
    if (std::exchange(m_listsChanged, false))
        reloadLists();
    ListWindow::browsing();
}

void TfmBasicInfo::buildWindow()
{
    RzPanel2 = new QWidget(this);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    RzPanel2->setFixedHeight(8);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    tsUnit = new QWidget;
    tsUnit->setObjectName(QStringLiteral("tsUnit"));
    GridUnit =
        makeList(tsUnit, "GridUnit", QStringLiteral("GridUnitFNAME"), QStringLiteral("药品单位"));
    auto* unitLayout = new QVBoxLayout(tsUnit);
    unitLayout->setContentsMargins(2, 2, 2, 2);
    unitLayout->addWidget(GridUnit);
    tsMedicine = new QWidget;
    tsMedicine->setObjectName(QStringLiteral("tsMedicine"));
    GridMedicine = makeList(tsMedicine, "GridMedicine", QStringLiteral("GridMedicineFNAME"),
                            QStringLiteral("药品名称"));
    auto* medicineLayout = new QVBoxLayout(tsMedicine);
    medicineLayout->setContentsMargins(2, 2, 2, 2);
    medicineLayout->addWidget(GridMedicine);
    // Tab 0 is the units page and tab 1 the medicines page; applyLanguage sets the tab texts by
    // these indexes.
    cxPageControl1->addTab(tsUnit, QStringLiteral(" 药品单位 "));
    cxPageControl1->addTab(tsMedicine, QStringLiteral(" 处方药 "));

    // The captioned controls must be direct children of the bottom panel.
    RzPanel1 = new CaptionPanel(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    edtName = makeInput(RzPanel1, lblItem, "lblItem", QStringLiteral("药品单位："), "edtName");
    makeUseBox(RzPanel1);
    makeButtons(RzPanel1);

    auto* bottom = new QVBoxLayout(RzPanel1);
    bottom->setContentsMargins(8, 8, 8, 8);
    auto* input = new QHBoxLayout;
    input->addWidget(lblItem);
    input->addWidget(edtName, 1);
    input->addWidget(chkUse);
    input->addSpacing(12);
    input->addWidget(btnPrior);
    input->addWidget(btnNext);
    bottom->addLayout(input);
    bottom->addLayout(actionRow());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(RzPanel2);
    layout->addWidget(cxPageControl1, 1);
    layout->addWidget(RzPanel1);
    resize(600, 520);

    // Every tab switch goes through pageChange, which switches the current list and the type.
    connect(cxPageControl1, &QTabWidget::currentChanged, this,
            guardedSlot(lcRecords, [this](int) { pageChange(); }));
}

void TfmBasicInfo::run(TdmData& data, QWidget* parent)
{
    // The window lives on the stack for the modal run and is destroyed when exec returns.
    TfmBasicInfo w(data, parent);
    w.exec();
}

void TfmBasicInfo::applyLanguage()
{
    guarded(lcRecords, [this] {
        m_data.SetFormName(this, QStringLiteral("BasicInfo"));
        m_data.ChangeLanguage(GridUnit, QStringLiteral("BasicInfo"), QStringLiteral("Grid1"));
        m_data.ChangeLanguage(GridMedicine, QStringLiteral("BasicInfo"), QStringLiteral("Grid2"));
        m_data.ChangeLanguage(RzPanel1, QStringLiteral("BasicInfo"), QStringLiteral("BottomPanel"));
    });
    // In any other language the tabs keep their design captions.
    const int lang = m_data.FLanguageIndex;
    if (const QString unit = text("records.basicinfo.tabUnit", lang); !unit.isEmpty()) {
        cxPageControl1->setTabText(0, unit);
        cxPageControl1->setTabText(1, text("records.basicinfo.tabMedicine", lang));
    }
    setItemLabel();
}

void TfmBasicInfo::pageChange()
{
    // Any page other than tsMedicine counts as the units page, type 4.
    if (cxPageControl1->currentWidget() == tsMedicine) {
        FInfoType = 5;
        FCurrentCDS = cdsMedicineList;
    } else {
        FInfoType = 4;
        FCurrentCDS = cdsUnit;
    }
    setItemLabel();
    // Called after FCurrentCDS is switched, so the base cancel step works on the new tab's list;
    // it runs on each tab change and once from the constructor.
    btnCancelClick();
}

void TfmBasicInfo::setItemLabel()
{
    const QString caption =
        text(FInfoType == 5 ? "records.basicinfo.itemMedicine" : "records.basicinfo.itemUnit",
             m_data.FLanguageIndex);
    // An empty text in the current language leaves the label as it stands, such as the design
    // caption set in buildWindow.
    if (!caption.isEmpty())
        lblItem->setText(caption);
}

QList<QWidget*> TfmBasicInfo::inputs() const
{
    return {edtName, chkUse};
}

QList<QWidget*> TfmBasicInfo::views() const
{
    // Both lists and the tabs: a tab change would silently drop the input.
    return {GridUnit, GridMedicine, cxPageControl1->tabBar()};
}

void TfmBasicInfo::showCurrent()
{
    // With no current list or no current row the name box is emptied and the use box is left as it
    // is.
    if (!FCurrentCDS || !hasCurrentRow(*FCurrentCDS)) {
        edtName->clear();
        return;
    }
    edtName->setText(FCurrentCDS->value(QStringLiteral("FName")).toString());
    showUse(*FCurrentCDS);
}

void TfmBasicInfo::clearInputs()
{
    edtName->clear();
}

void TfmBasicInfo::fillRow(ClientDataSet& list, bool)
{
    list.setValue(QStringLiteral("FName"), edtName->text());
    // The type comes from the active tab, so a row filled on the medicines tab is stored with
    // FTypeID 5; the inserting flag makes no difference here.
    list.setValue(QStringLiteral("FTypeID"), FInfoType);
}

void TfmBasicInfo::deleteCurrent()
{
    ClientDataSet* ds = FCurrentCDS;
    const QVariant key = currentKey(*ds);
    if (key.isNull())
        return;
    // An entry is in use when any t_medicine row refers to its key: medicines through FMedicine,
    // units through FUnitID. The key is passed as a bound parameter.
    m_data.OpenClientDataset(*cdsCheckDelete,
                             FInfoType == 5
                                 ? QStringLiteral("select 1 from t_medicine where FMedicine=?  ")
                                 : QStringLiteral("select 1 from t_medicine where FUnitID=?  "),
                             {key});
    // An entry in use is not deleted, and the message is shown only where the language has a text
    // for it.
    if (!cdsCheckDelete->isEmpty()) {
        if (const QString why = text("records.basicinfo.inUse", m_data.FLanguageIndex);
            !why.isEmpty())
            ShowMessage(why);
        return;
    }
    // The record is removed from the list first, then written to the database through the shared
    // delete statement.
    ds->deleteRecord();
    if (!m_data.ApplyUpdateCDSToDB({ds})) {
        qCWarning(lcRecords) << "dictionary entry" << key << "not deleted";
        withdrawChanges(*ds, key); // still stored: show it again
    }
    // Refills the inputs from whichever row is current after the delete or the withdrawal.
    showCurrent();
}
