/*
 * Lists the in-use dictionary items of one type in a single-column grid and returns the key of the
 * row the user chooses. The constructor builds the widgets and wires them up. Typing in the filter
 * box calls loadList, and Select or a double-click calls chooseCurrent. It then loads the
 * unfiltered list once and binds the grid to the dataset. chooseCurrent stores the row's FInterID
 * and accepts the dialog. Every other way out leaves FSelectedInterID at 0, which is what pick
 * returns.
 */
#include "selectitem.h"

#include "clientdataset.h"
#include "datagrid.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "namedwidgets.h"
#include "searchpattern.h"
#include "texts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BoundSql selectItemListing(int infoType, const QString& filter)
{
    // Trimming makes a blank or all-space filter give the plain listing, and " asp " searches for
    // "asp".
    const QString f = filter.trimmed();
    if (f.isEmpty())
        return {QStringLiteral("select * from t_subMessage where FTypeID=? and FUse=1  order by "
                               "FInterID asc "),
                {infoType}};
    // The filter text travels as a bound value next to the type, never spliced into the SQL.
    // Ordering by FInterID keeps rows in the same order from one keystroke to the next.
    return {QStringLiteral("select * from t_subMessage where FTypeID=? and FUse=1 and ") +
                searchsql::containsCondition(QStringLiteral("FName")) +
                QStringLiteral(" order by FInterID asc "),
            {infoType, searchsql::containsPattern(f)}};
}

// Holds the dialog's dataset, provider and widgets. The struct itself is freed in the destructor.
struct TfrmSelectItem::Private
{
    ClientDataSet* cdsItem = nullptr;
    DataSetProvider* dspItem = nullptr;
    QLabel* lblFind = nullptr;
    QLineEdit* edtFilter = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnClose = nullptr;
};

TfrmSelectItem::TfrmSelectItem(TdmData& data, int infoType, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      FInfoType(infoType), m_data(data), d(new Private)
{
    // No caption rows of its own: English for English, Chinese otherwise.
    const int lang = m_data.FLanguageIndex;
    setObjectName(QStringLiteral("frmSelectItem"));
    setWindowTitle(text("records.selectitem.title", lang));

    d->cdsItem =
        newDataSet(this, m_data, QStringLiteral("cdsItem"), d->dspItem, QStringLiteral("dspItem"));

    d->lblFind = new QLabel(text("records.selectitem.find", lang), this);
    d->lblFind->setObjectName(QStringLiteral("lblFind"));
    d->edtFilter = new QLineEdit(this);
    d->edtFilter->setObjectName(QStringLiteral("edtFilter"));
    d->edtFilter->setMaxLength(200); // the length of a name
    d->lblFind->setBuddy(d->edtFilter);

    d->cxGrid1DBTableView1 = new DataGrid(this);
    d->cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Type 5 heads the column with the medicine caption; every other type, 4 included, gets the
    // unit caption.
    d->cxGrid1DBTableView1->addColumn(
        QStringLiteral("cxGrid1DBTableView1FNAME"), QStringLiteral("FNAME"),
        text(infoType == 5 ? "records.selectitem.medicine" : "records.selectitem.unit", lang));
    // The single column cannot be dragged or clicked and stretches to the grid's width.
    QHeaderView* header = d->cxGrid1DBTableView1->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Stretch);

    d->btnSelect = makeButton(this, "btnSelect", text("records.selectitem.select", lang));
    d->btnClose = makeButton(this, "btnClose", text("records.selectitem.close", lang));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    top->addWidget(d->lblFind);
    top->addWidget(d->edtFilter, 1);
    layout->addLayout(top);
    layout->addWidget(d->cxGrid1DBTableView1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(d->btnSelect);
    bottom->addWidget(d->btnClose);
    layout->addLayout(bottom);
    resize(360, 440);

    // Each change reruns the query with the whole current text, so the grid always matches what is
    // typed.
    connect(d->edtFilter, &QLineEdit::textChanged, this,
            guardedSlot(lcRecords, [this](const QString& text) { loadList(text); }));
    connect(d->btnSelect, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSelectItem::chooseCurrent));
    connect(d->cxGrid1DBTableView1, &DataGrid::recordDoubleClicked, this,
            guardedSlot(lcRecords, [this](int) { chooseCurrent(); }));
    connect(d->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The first load runs with no filter before the grid is bound to the dataset on the next line.
    guarded(lcRecords, [this] { loadList(QString()); });
    d->cxGrid1DBTableView1->setDataSet(d->cdsItem);
    FSelectedInterID = 0;
    d->edtFilter->setFocus();
}

TfrmSelectItem::~TfrmSelectItem()
{
    delete d;
    d = nullptr;
}

int TfrmSelectItem::pick(TdmData& data, int infoType, QWidget* parent)
{
    TfrmSelectItem w(data, infoType, parent);
    // The dialog's own result is ignored: only FSelectedInterID tells the outcome, and Close,
    // Escape or the window's close button leave it 0.
    w.exec();
    return w.FSelectedInterID;
}

void TfrmSelectItem::loadList(const QString& filter)
{
    const BoundSql s = selectItemListing(FInfoType, filter);
    m_data.GetDataset(*d->cdsItem, s.sql, s.params);
}

void TfrmSelectItem::chooseCurrent()
{
    ClientDataSet* ds = d->cdsItem;
    // An inactive dataset, a filter that matched nothing, or no current row makes Select do
    // nothing, and the dialog stays open.
    if (!ds->isActive() || ds->isEmpty() || ds->recNo() < 0)
        return;
    FSelectedInterID = ds->value(QStringLiteral("FInterID")).toInt();
    accept();
}
