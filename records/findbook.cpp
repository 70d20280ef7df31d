/*
 * Finds a patient for the caller from the text typed, the field chosen by radio button and the
 * fuzzy box. These become SQL statements over t_patient, which a BackgroundListing runs page by
 * page into cdsFindData, the data set shown in the grid. Typing restarts a short single-shot
 * timer, and its timeout, the find button and show-all all end in search(). A left double click in
 * the grid stores the current row's FInterID in FindPatientID and accepts the window. run returns
 * that value, or -1 when the window closes without a choice.
 */
#include "findbook.h"

#include "captionpanel.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dberror.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "namedwidgets.h"
#include "windowmessages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// Lists patients with FInterID above 0 only, each with its sex name from the type-1 rows of
// t_subMessage. The left join keeps patients with no matching sex row, whose FSex is then null.
// Callers append their conditions with "and".
const QString kFindBaseSQL = QStringLiteral(
    "select u1.FInterID,u1.FName, u1.FBirthday,t1.FName as FSex,u1.FIDCard,u1.FAge,u1.FCard,"
    "u1.FHome_Tel,u1.FMobile,u1.FHome_Addr,u1.FBookID from t_patient  u1  left join (select * "
    "from t_subMessage where FTypeID=1 ) t1 on u1.FSexID=t1.FINterID where u1.FInterID>0");

// Example: " 138 " with fuzzy on and Phone gives the base SQL plus "and (mobile condition or home
// phone condition)", with the contains pattern of "138" bound twice, once per column. Empty or
// blank text gives the base SQL with no parameters.
BoundSql patientSearch(const QString& text, bool fuzzy, FindField field)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {kFindBaseSQL, {}};
    QStringList columns;
    switch (field) {
    case FindField::Phone:
        columns << QStringLiteral("u1.FMobile") << QStringLiteral("u1.FHome_Tel");
        break;
    case FindField::Card:
        columns << QStringLiteral("u1.FCard");
        break;
    case FindField::Name:
    case FindField::Other:
        columns << QStringLiteral("u1.FName");
        break;
    }
    // The same value is bound once per column, since each condition carries its own placeholder.
    const QVariant value = fuzzy ? searchsql::containsPattern(t) : t;
    QStringList conditions;
    QVariantList params;
    for (const QString& c : columns) {
        conditions << (fuzzy ? searchsql::containsCondition(c) : searchsql::equalsCondition(c));
        params << value;
    }
    // Bracketed, so that "or" cannot reach past the key condition.
    return {kFindBaseSQL + QStringLiteral(" and (") + conditions.join(QStringLiteral(" or ")) +
                QLatin1Char(')'),
            params};
}

// For a fuzzy search by name or other, names starting with the text come first and all other
// matches after. The second statement leaves out the prefix matches, so no patient appears twice.
// Example: "Li" gives the prefix query bound to "Li", then the contains query with its pattern
// plus "Li" for the "and not" part. Phone, card, exact searches and empty text keep a single
// statement.
QVector<BackgroundListing::Statement> patientListing(const QString& text, bool fuzzy,
                                                     FindField field)
{
    const BoundSql all = patientSearch(text, fuzzy, field);
    const QString t = text.trimmed();
    if (t.isEmpty() || !fuzzy || (field != FindField::Name && field != FindField::Other))
        return {{all.sql, all.params}};
    const QString starts = QStringLiteral("u1.FName starting with cast(? as varchar(1000))");
    return {{kFindBaseSQL + QStringLiteral(" and ") + starts, {t}},
            {all.sql + QStringLiteral(" and not ") + starts, all.params + QVariantList{t}}};
}

namespace {

// Typing starts its search this long after the last key: a burst of keys makes one search.
constexpr int kTypingPauseMs = 15;

QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

} // namespace

struct TfrmFindBook::Private
{
    ClientDataSet* cdsFindData = nullptr;
    DataSetProvider* dspFindData = nullptr;
    // Sex names in English, for the sex column in English.
    ClientDataSet* cdsSex = nullptr;
    DataSetProvider* dspSex = nullptr;

    CaptionPanel* RzPanel1 = nullptr;
    QCheckBox* chkFuzzy = nullptr;
    QLabel* lblFind = nullptr;
    QLineEdit* edtFind = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnShowAll = nullptr;
    QRadioButton* rbName = nullptr;
    QRadioButton* rbPhone = nullptr;
    QRadioButton* rbCard = nullptr;
    QRadioButton* rbOther = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QPushButton* btnClose = nullptr;
    BackgroundListing* listing = nullptr;
    QTimer* typing = nullptr;

    // Checked in the order phone, card, other; when none of these is checked the search is by
    // name.
    FindField field() const
    {
        if (rbPhone->isChecked())
            return FindField::Phone;
        if (rbCard->isChecked())
            return FindField::Card;
        if (rbOther->isChecked())
            return FindField::Other;
        return FindField::Name;
    }
};

TfrmFindBook::TfrmFindBook(TdmData& data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_data(data), d(new Private)
{
    setObjectName(QStringLiteral("frmFindBook"));
    setWindowTitle(QStringLiteral("查找病人"));

    d->cdsFindData = newDataSet(this, m_data, QStringLiteral("cdsFindData"), d->dspFindData,
                                QStringLiteral("dspFindData"));
    d->cdsSex =
        newDataSet(this, m_data, QStringLiteral("cdsSex"), d->dspSex, QStringLiteral("dspSex"));

    d->RzPanel1 = new CaptionPanel(this);
    d->RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    d->chkFuzzy = new QCheckBox(QStringLiteral("模糊查找"), d->RzPanel1);
    d->chkFuzzy->setObjectName(QStringLiteral("chkFuzzy"));
    d->chkFuzzy->setChecked(true);
    d->lblFind = new QLabel(QStringLiteral("查找"), d->RzPanel1);
    d->lblFind->setObjectName(QStringLiteral("lblFind"));
    d->edtFind = new QLineEdit(d->RzPanel1);
    d->edtFind->setObjectName(QStringLiteral("edtFind"));
    // As long as the longest field searched.
    d->edtFind->setMaxLength(200);
    d->edtFind->setMinimumWidth(180);
    d->lblFind->setBuddy(d->edtFind);
    d->btnFind = makeButton(d->RzPanel1, "btnFind", QStringLiteral("查找"));
    d->btnShowAll = makeButton(d->RzPanel1, "btnShowAll", QStringLiteral("全部显示"));
    d->rbName = makeRadio(d->RzPanel1, "rbName", QStringLiteral("姓名"));
    d->rbPhone = makeRadio(d->RzPanel1, "rbPhone", QStringLiteral("手机/固话"));
    d->rbCard = makeRadio(d->RzPanel1, "rbCard", QStringLiteral("诊疗卡号"));
    d->rbOther = makeRadio(d->RzPanel1, "rbOther", QStringLiteral("其他"));
    d->rbName->setChecked(true);

    auto* top = new QVBoxLayout(d->RzPanel1);
    top->setContentsMargins(8, 8, 8, 8);
    auto* line1 = new QHBoxLayout;
    line1->addWidget(d->chkFuzzy);
    line1->addSpacing(12);
    line1->addWidget(d->lblFind);
    line1->addWidget(d->edtFind, 1);
    line1->addWidget(d->btnFind);
    line1->addWidget(d->btnShowAll);
    top->addLayout(line1);
    auto* line2 = new QHBoxLayout;
    for (QRadioButton* r : {d->rbName, d->rbPhone, d->rbCard, d->rbOther})
        line2->addWidget(r);
    line2->addStretch();
    top->addLayout(line2);

    d->cxGrid1DBTableView1 = new DataGrid(this);
    d->cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // In English the sex column shows the lookup field FSEX_ENG instead of FSEX, while the
    // column's object name keeps FSEX.
    const bool english = m_data.FLanguageIndex == 2;
    // Fixed widths that fit a mobile number or an identity card; the name takes the rest.
    const struct
    {
        const char* field;
        const char* caption;
        int width;
    } columns[] = {{"FNAME", "姓名", 0},           {"FMOBILE", "手机", 110},
                   {"FHOME_TEL", "家庭电话", 110}, {"FCARD", "诊疗卡", 100},
                   {"FIDCARD", "身份证", 165},     {"FBOOKID", "病历号", 90},
                   {"FSEX", "性别", 60},           {"FAGE", "年龄", 50}};
    QHeaderView* header = d->cxGrid1DBTableView1->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    // A width of 0 marks the name column, which stretches; every other column is fixed at its
    // given width.
    for (const auto& c : columns) {
        QString field = QString::fromLatin1(c.field);
        if (english && field == QLatin1String("FSEX"))
            field = QStringLiteral("FSEX_ENG");
        const int i = d->cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1") +
                                                            QString::fromLatin1(c.field),
                                                        field, QString::fromUtf8(c.caption));
        if (c.width > 0) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, c.width);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
    // The filter sits on the viewport, where the grid's mouse events arrive, so eventFilter sees
    // double clicks on rows and on the empty area alike.
    d->cxGrid1DBTableView1->viewport()->installEventFilter(this);

    d->btnClose = makeButton(this, "btnClose", QStringLiteral("关闭"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(d->RzPanel1);
    layout->addWidget(d->cxGrid1DBTableView1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(d->btnClose);
    layout->addLayout(bottom);
    resize(860, 520);

    // Rows arrive in pages of kFindPageRows, and the listing is given the language before any
    // statement runs.
    d->listing = new BackgroundListing(m_data.location(), kFindPageRows, this);
    d->listing->setObjectName(QStringLiteral("findListing"));
    d->listing->setLanguage(m_data.FLanguageIndex);
    connect(d->listing, &BackgroundListing::rowsArrived, this,
            guardedSlot(lcRecords, [this](int, const ResultTable& rows, bool first, bool atEnd) {
                showRows(rows, first, atEnd);
            }));
    connect(d->listing, &BackgroundListing::failed, this,
            guardedSlot(lcRecords, [](int, const QString& message, int sqlCode) {
                // A failed listing becomes a DbError thrown inside the guarded slot, so it takes
                // the same path as errors thrown in the guarded steps.
                throw DbError(message, sqlCode);
            }));
    d->typing = new QTimer(this);
    d->typing->setObjectName(QStringLiteral("tmrTyping"));
    // Each textChanged restarts the single-shot timer, so keys typed less than kTypingPauseMs
    // apart lead to a single search after the last key.
    d->typing->setSingleShot(true);
    d->typing->setInterval(kTypingPauseMs);
    connect(d->typing, &QTimer::timeout, this, guardedSlot(lcRecords, this, &TfrmFindBook::search));
    connect(d->edtFind, &QLineEdit::textChanged, d->typing, qOverload<>(&QTimer::start));
    connect(d->btnFind, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmFindBook::search));
    connect(d->btnShowAll, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmFindBook::btnShowAllClick));
    // Close rejects without touching FindPatientID, so run then returns -1.
    connect(d->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    guarded(lcRecords, [&] {
        if (english) {
            // Every sex row, named in English where it has an English name.
            m_data.GetDataset(*d->cdsSex,
                              QStringLiteral("select FName, coalesce(nullif(FName_Eng, ''), "
                                             "FName) as FNAME_ENG from t_subMessage where "
                                             "FTypeID=1"));
            // The lookup maps each FSEX value to FNAME_ENG of the cdsSex row with the same FNAME;
            // where FName_Eng is null or empty the query returns the Chinese name. It is set up
            // before the first search fills cdsFindData.
            d->cdsFindData->addLookupField(QStringLiteral("FSEX_ENG"), QStringLiteral("FSEX"),
                                           d->cdsSex, QStringLiteral("FNAME"),
                                           QStringLiteral("FNAME_ENG"));
        }
    });
    // The window opens with its first rows in place.
    search();
    // Waits until the listing has settled, so the grid is bound to a data set already holding its
    // first page.
    d->listing->waitUntilSettled();
    d->cxGrid1DBTableView1->setDataSet(d->cdsFindData);
    applyLanguage();
    // Set after the opening search, so the result stays -1 unless a double click later chooses a
    // row.
    FindPatientID = -1;
    d->edtFind->setFocus();
}

TfrmFindBook::~TfrmFindBook()
{
    // The filter is removed before d is deleted. eventFilter also checks d, so an event that still
    // arrives does not reach the freed members.
    d->cxGrid1DBTableView1->viewport()->removeEventFilter(this);
    delete d;
    d = nullptr;
}

int TfrmFindBook::run(TdmData& data, QWidget* parent)
{
    TfrmFindBook w(data, parent);
    w.exec();
    // The value is read after exec returns and before the window is destroyed.
    return w.FindPatientID;
}

void TfrmFindBook::applyLanguage()
{
    guarded(lcRecords, [this] {
        m_data.ChangeLanguage(d->RzPanel1, QStringLiteral("find"), QStringLiteral("Panel"));
        m_data.ChangeLanguage(d->cxGrid1DBTableView1, QStringLiteral("find"),
                              QStringLiteral("Grid"));
        m_data.ChangeLanguage(this, QStringLiteral("find"), QStringLiteral("Form"));
        m_data.SetFormName(this, QStringLiteral("find"));
    });
}

void TfrmFindBook::search()
{
    // Stopping the timer keeps a pending typing timeout from running the same search again after a
    // button click.
    d->typing->stop();
    d->listing->list(patientListing(d->edtFind->text(), d->chkFuzzy->isChecked(), d->field()));
}

void TfrmFindBook::showRows(const ResultTable& rows, bool first, bool atEnd)
{
    ClientDataSet* ds = d->cdsFindData;
    // The first page replaces the data set's rows and later pages are appended. Until the end, the
    // data set gets a callback that asks the listing for the next page; at the end the callback is
    // empty.
    if (first)
        ds->openWith(rows);
    else
        ds->appendRows(rows.rows);
    ds->setMoreRows(atEnd ? std::function<void()>() : [this] { d->listing->fetchMore(); });
}

void TfrmFindBook::btnShowAllClick()
{
    {
        // The edit's signals are blocked while it is cleared, so the typing timer does not start.
        // The search then runs at once with empty text and lists every row of the base query.
        const QSignalBlocker quiet(d->edtFind);
        d->edtFind->clear();
    }
    search();
}

void TfrmFindBook::gridDblClick()
{
    ClientDataSet* ds = d->cdsFindData;
    // The key is taken only from an open, non-empty list with a current row; otherwise the result
    // is -1. The window is accepted either way.
    FindPatientID = ds->isActive() && !ds->isEmpty() && ds->recNo() >= 0
                        ? ds->value(QStringLiteral("FInterID")).toInt()
                        : -1;
    accept();
}

bool TfrmFindBook::eventFilter(QObject* watched, QEvent* e)
{
    // Any double click in the list, on a row or beside the rows, chooses the current row.
    if (d && watched == d->cxGrid1DBTableView1->viewport() &&
        e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        guarded(lcRecords, [this] { gridDblClick(); });
        // The event is consumed, so the grid does not also handle the double click itself.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

bool TfrmFindBook::event(QEvent* e)
{
    if (e->type() == QEvent::Type(WM_LANGUAGE_CHANGED))
        return true; // modal and short-lived: the captions of its opening stay
    return QDialog::event(e);
}
