/*
 * Runs the patient record window, which has three tabs: the patient's details and photo, the
 * treatment being written with its prescription lines, and the patient's past treatments. Client
 * data sets hold each kind of row, bound widgets edit them, and every load and store goes through
 * PatientStore with the data module m_data. The key -10 marks a new patient: the treatment and
 * history tabs are hidden and the import, note, archive and search buttons are disabled until a
 * stored row is found. The window reads and sets CurrentPatientID, and recordKey gives the shown
 * row's FInterID, or -1. Dictionary and language notices reload lookups and captions, and closing
 * offers to save pending changes.
 */
#include "seeonepatient.h"

#include "appstate.h"
#include "bindings.h"
#include "changenotices.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dmdata.h"
#include "errorpath.h"
#include "filedialogfilter.h"
#include "findbook.h"
#include "formlookup.h"
#include "imagecodec.h"
#include "logging.h"
#include "memo.h"
#include "messagebox.h"
#include "namedwidgets.h"
#include "patientstore.h"
#include "pictureorientation.h"
#include "programfolders.h"
#include "qtlanguage.h"
#include "selectitem.h"
#include "texts.h"
#include "windowmessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The style shared by the read-only history widgets (memDescription1, cxGrid2, memTreatment1), so
// they look different from the editable current treatment.
const char* kHistoryBlue = "background-color: rgb(183, 211, 242);";

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A message with one value in it; a message the language has not stays empty.
QString filledIn(const QString& message, const QString& value)
{
    // QString::arg fills the lowest-numbered placeholder, so "Delete %1?" with the value Wang
    // gives "Delete Wang?".
    return message.isEmpty() ? message : message.arg(value);
}

// Shows a message the language has; nothing for the others.
void showIfAny(const QString& message)
{
    if (!message.isEmpty())
        ShowMessage(message);
}

} // namespace

// The data sets are created before the tabs because each build*Tab binds its widgets to them. The
// loads come after the tabs exist, and the sex combo is bound only after the lookups are loaded.
TfrmSeeOnePatient::TfrmSeeOnePatient(TdmData& data, int patientId, QWidget* parent)
    : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmSeeOnePatient"));
    setWindowTitle(QStringLiteral("诊疗"));
    // The window frees itself once closed; closeEvent asks its save questions before that happens.
    setAttribute(Qt::WA_DeleteOnClose);

    // newDataSet hands the provider back through its fourth argument, and that provider is
    // configured on the next line.
    cdsPatient = newDataSet(this, m_data, QStringLiteral("cdsPatient"), dspPatient,
                            QStringLiteral("dspPatient"));
    PatientStore::configurePatientProvider(*dspPatient);
    cdsPatient->setAppendOnFirstEdit(true);
    // Each new patient row starts with today as both its creation date and its first treatment
    // date. Its key is -1, which savePatient reads as a new patient and recordKey reports as
    // unsaved. Every string field that is not a lookup starts as an empty string.
    cdsPatient->onNewRecord = [](ClientDataSet& ds) {
        const QDate today = QDate::currentDate();
        ds.setValue(QStringLiteral("FCreateDate"), today);
        ds.setValue(QStringLiteral("FInterID"), -1);
        ds.setValue(QStringLiteral("FFIRST_TREATING_DATE"), today);
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const FieldDef& f = ds.field(i);
            if (f.type == FieldType::String && !f.isLookup)
                ds.setValue(i, QString());
        }
    };

    // Receives the provider of each of the four lookup sets in turn; none of those providers is
    // configured further here.
    DataSetProvider* unused = nullptr;
    cdsSex = newDataSet(this, m_data, QStringLiteral("cdsSex"), unused, QStringLiteral("dspSex"));
    cdsDoctor =
        newDataSet(this, m_data, QStringLiteral("cdsDoctor"), unused, QStringLiteral("dspDoctor"));
    cdsBloodType = newDataSet(this, m_data, QStringLiteral("cdsBloodType"), unused,
                              QStringLiteral("dspBloodType"));
    cdsUnit =
        newDataSet(this, m_data, QStringLiteral("cdsUnit"), unused, QStringLiteral("dspUnit"));
    // The medicine list keeps its provider in dspLookup. Both prescription grids resolve their
    // medicine names from this list.
    cdsMedicineList = newDataSet(this, m_data, QStringLiteral("cdsMedicineList"), dspLookup,
                                 QStringLiteral("dspMedicineList"));

    cdsTreating = newDataSet(this, m_data, QStringLiteral("cdsTreating"), dspTreating,
                             QStringLiteral("dspTreating"));
    PatientStore::configureTreatingProvider(*dspTreating);
    cdsTreating->setAppendOnFirstEdit(true);
    // A new treatment row has key -1 until saveTreatment assigns a TreatingID. It belongs to the
    // shown patient, which is -1 while that patient is unsaved.
    cdsTreating->onNewRecord = [this](ClientDataSet& ds) {
        ds.setValue(QStringLiteral("FInterID"), -1);
        ds.setValue(QStringLiteral("FPatientID"), recordKey());
    };

    cdsMedicine = newDataSet(this, m_data, QStringLiteral("cdsMedicine"), dspMedicine,
                             QStringLiteral("dspMedicine"));
    PatientStore::configureMedicineProvider(*dspMedicine);
    cdsMedicine->onNewRecord = [this](ClientDataSet& ds) {
        if (!cdsTreating->isEmpty())
            ds.setValue(QStringLiteral("FInterID"), cdsTreating->value(QStringLiteral("FInterID")));
        const int entry = PatientStore::nextEntryId(ds);
        ds.setValue(QStringLiteral("FEntryID"), entry);
        ds.setValue(QStringLiteral("FSort"), entry);
        ds.setValue(QStringLiteral("FPatientID"), recordKey());
    };
    // FMedcine_find shows the FNAME of the cdsMedicineList row whose FINTERID equals the line's
    // FMedicine; FUnitName_find resolves FUnitID against cdsUnit in the same way.
    cdsMedicine->addLookupField(QStringLiteral("FMedcine_find"), QStringLiteral("FMedicine"),
                                cdsMedicineList, QStringLiteral("FINTERID"),
                                QStringLiteral("FNAME"));
    cdsMedicine->addLookupField(QStringLiteral("FUnitName_find"), QStringLiteral("FUnitID"),
                                cdsUnit, QStringLiteral("FINTERID"), QStringLiteral("FNAME"));

    DataSetProvider* historyProvider = nullptr;
    // The history list gets a provider configured like the treatment's, and each row's FDoctorID
    // is resolved to a doctor name for the grid.
    cdsFangAnList = newDataSet(this, m_data, QStringLiteral("cdsFangAnList"), historyProvider,
                               QStringLiteral("dspFangAnList"));
    PatientStore::configureTreatingProvider(*historyProvider);
    cdsFangAnList->addLookupField(QStringLiteral("FDoctorName_Find"), QStringLiteral("FDoctorID"),
                                  cdsDoctor, QStringLiteral("FINTERID"), QStringLiteral("FNAME"));
    // Runs on every move of the history list, often straight from a click in its grid.
    cdsFangAnList->onAfterScroll = [this](ClientDataSet& ds) {
        // guarded keeps a failed load of one treatment's lines from leaving the scroll handler. An
        // empty list has no FInterID to load.
        guarded(lcRecords, [&] {
            if (!ds.isEmpty())
                LoadHistoryPrescriptions(ds.value(QStringLiteral("FInterID")).toInt());
        });
    };

    cdsMedicineFangAn = newDataSet(this, m_data, QStringLiteral("cdsMedicineFangAn"),
                                   dspMedicineFangAn, QStringLiteral("dspMedicineFangAn"));
    // The history lines resolve medicine and unit names from the same lookup sets as the editable
    // lines, so a dictionary reload updates both grids.
    cdsMedicineFangAn->addLookupField(QStringLiteral("FMedcine_find"), QStringLiteral("FMedicine"),
                                      cdsMedicineList, QStringLiteral("FINTERID"),
                                      QStringLiteral("FNAME"));
    cdsMedicineFangAn->addLookupField(QStringLiteral("FUnitName_find"), QStringLiteral("FUnitID"),
                                      cdsUnit, QStringLiteral("FINTERID"), QStringLiteral("FNAME"));

    // A member function object; btnImportClick checks that it is set before calling it.
    openPhotoDialog = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), fileDialogFilter(filter));
    };

    // Tab order matters: ApplyLanguage renames the tabs by index 0, 1 and 2 in the order they are
    // added here.
    PageControl1 = makeNamed<QTabWidget>(this, "PageControl1");
    tsPatient = makeNamed<QWidget>(PageControl1, "TabSheet1");
    tsTreatment = makeNamed<QWidget>(PageControl1, "TabSheet2");
    tsHistory = makeNamed<QWidget>(PageControl1, "TabSheet3");
    PageControl1->addTab(tsPatient, QStringLiteral("病人信息"));
    PageControl1->addTab(tsTreatment, QStringLiteral("当次诊疗"));
    PageControl1->addTab(tsHistory, QStringLiteral("历次诊疗方案查询"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
    buildPatientTab(tsPatient);
    buildTreatmentTab(tsTreatment);
    buildHistoryTab(tsHistory);

    // Construction steps: key, lookups, the patient row, empty treatment, history.
    CurrentPatientID = patientId;
    // One guarded block, so a failing step skips the steps after it but the window still opens.
    // OpenEmptyTreatment is given -10, the new-patient key, so no stored treatment is read.
    guarded(lcRecords, [&] {
        LoadLookups();
        openPatient(patientId);
        OpenEmptyTreatment(-10);
        LoadTreatmentHistory(patientId);
    });
    // Bound after the lookups are loaded; ApplyLanguage binds it again once the language is known.
    bindSexCombo();
    PageControl1->setCurrentWidget(tsPatient);
    // Only the new-patient key hides the treatment and history tabs; any other key leaves them
    // shown.
    if (patientId == -10)
        SetNewPatientMode(true);
    ShowPatientPicture();
    ApplyLanguage();

    // A burst of changes (a dictionary window storing several rows) reloads once.
    m_dictionaryReload = new QTimer(this);
    // Each notice restarts the single-shot timer. Five notices 30 ms apart therefore reload once,
    // about 100 ms after the last one.
    m_dictionaryReload->setSingleShot(true);
    m_dictionaryReload->setInterval(100);
    connect(m_dictionaryReload, &QTimer::timeout, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::dictionariesChanged));
    // This path reloads all five lookups through dictionariesChanged, while the
    // WM_DICTIONARY_CHANGED message reloads only units and medicines.
    connect(&m_data.changeNotices(), &ChangeNotices::dictionariesChanged, m_dictionaryReload,
            qOverload<>(&QTimer::start));
}

// The picture list, such as "12,15,20", is set after the delegated constructor has finished
// loading. It is passed to savePatient on the first save, which moves those pictures to the new
// patient.
TfrmSeeOnePatient::TfrmSeeOnePatient(TdmData& data, int patientId, const QString& selectedImages,
                                     QWidget* parent)
    : TfrmSeeOnePatient(data, patientId, parent)
{
    FStrArraySelectedImageIndex = selectedImages;
}

TfrmSeeOnePatient::~TfrmSeeOnePatient() = default;

// A closed set, an empty set and a null key all give -1, as does a new row with the key from
// onNewRecord. Callers treat a value above 0 as a stored patient.
int TfrmSeeOnePatient::recordKey() const
{
    if (!cdsPatient->isActive() || cdsPatient->isEmpty())
        return -1;
    const QVariant key = cdsPatient->value(QStringLiteral("FInterID"));
    return key.isNull() ? -1 : key.toInt();
}

// ---------------------------------------------------------------------------------------------
// Layout

void TfrmSeeOnePatient::buildPatientTab(QWidget* page)
{
    auto* left = new QWidget(page);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 6, 6);

    // The photo spans rows 0 to 3 of columns 0 and 1, the four tool buttons stand in column 2, and
    // save and delete sit under the photo.
    PicPanel = makeNamed<QWidget>(left, "PicPanel");
    imgPatient = makeNamed<QLabel>(PicPanel, "imgPatient");
    imgPatient->setFixedSize(150, 180);
    imgPatient->setAlignment(Qt::AlignCenter);
    imgPatient->setFrameShape(QFrame::StyledPanel);
    // A photo file dropped here is imported as with the button.
    imgPatient->setAcceptDrops(true);
    // eventFilter accepts file drags onto the photo only while btnImport is enabled.
    imgPatient->installEventFilter(this);
    btnImport = makeButton(PicPanel, "btnImport", QStringLiteral("引入照片"));
    btnNote = makeButton(PicPanel, "btnNote", QStringLiteral("记事簿"));
    btnImageMgr = makeButton(PicPanel, "btnImageMgr", QStringLiteral("浏览影像"));
    btnSearch = makeButton(PicPanel, "btnSearch", QStringLiteral("搜索病历"));
    btnSave = makeButton(PicPanel, "btnSave", QStringLiteral("保存"));
    btnDelete = makeButton(PicPanel, "btnDelete", QStringLiteral("删除"));
    auto* pic = new QGridLayout(PicPanel);
    pic->addWidget(imgPatient, 0, 0, 4, 2);
    pic->addWidget(btnImport, 0, 2);
    pic->addWidget(btnNote, 1, 2);
    pic->addWidget(btnImageMgr, 2, 2);
    pic->addWidget(btnSearch, 3, 2);
    pic->addWidget(btnSave, 4, 0);
    pic->addWidget(btnDelete, 4, 1);
    pic->setColumnStretch(3, 1);
    leftLayout->addWidget(PicPanel);

    PageControl2 = makeNamed<QTabWidget>(left, "PageControl2");
    auto* basic = makeNamed<QWidget>(PageControl2, "tsBasicInfo");
    PageControl2->addTab(basic, QStringLiteral("基本信息"));
    leftLayout->addWidget(PageControl2, 1);

    BasicInfo1 = makeNamed<QWidget>(basic, "BasicInfo1");
    auto* grid = new QGridLayout(BasicInfo1);
    auto row = [&](int r, int c, const char* labelName, const QString& caption, QWidget* w) {
        grid->addWidget(makeLabel(BasicInfo1, labelName, caption), r, c);
        grid->addWidget(w, r, c + 1);
    };
    edtName = makeNamed<QLineEdit>(BasicInfo1, "edtName");
    QFont nameFont = edtName->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(13);
    edtName->setFont(nameFont);
    edtName->setStyleSheet(QStringLiteral("color: blue;"));
    cmbSex = makeNamed<QComboBox>(BasicInfo1, "cmbSex");
    spnAge = makeNamed<QSpinBox>(BasicInfo1, "spnAge");
    // Age is limited to 0 to 100; on save, btnSaveClick turns it into FBirthday.
    spnAge->setRange(0, 100);
    edtIDCard = makeNamed<QLineEdit>(BasicInfo1, "edtIDCard");
    edtCard = makeNamed<QLineEdit>(BasicInfo1, "edtCard");
    edtBookID = makeNamed<QLineEdit>(BasicInfo1, "edtBookID");
    cmbBloodType = makeNamed<QComboBox>(BasicInfo1, "cmbBloodType");
    edtHomeTel = makeNamed<QLineEdit>(BasicInfo1, "edtHomeTel");
    edtMobile = makeNamed<QLineEdit>(BasicInfo1, "edtMobile");
    edtQQ = makeNamed<QLineEdit>(BasicInfo1, "edtQQ");
    edtHomeAddr = makeNamed<QLineEdit>(BasicInfo1, "edtHomeAddr");
    row(0, 0, "lblName", QStringLiteral("姓名"), edtName);
    row(0, 2, "lblSex", QStringLiteral("性别"), cmbSex);
    row(1, 0, "lblAge", QStringLiteral("年龄"), spnAge);
    row(1, 2, "lblBloodType", QStringLiteral("血型"), cmbBloodType);
    row(2, 0, "lblIDCard", QStringLiteral("身份证号"), edtIDCard);
    row(2, 2, "lblCard", QStringLiteral("诊疗卡号"), edtCard);
    row(3, 0, "lblBookID", QStringLiteral("病历号"), edtBookID);
    row(3, 2, "lblQQ", QStringLiteral("QQ"), edtQQ);
    row(4, 0, "lblHomeTel", QStringLiteral("家庭电话"), edtHomeTel);
    row(4, 2, "lblMobile", QStringLiteral("手机"), edtMobile);
    grid->addWidget(makeLabel(BasicInfo1, "lblHomeAddr", QStringLiteral("家庭住址")), 5, 0);
    grid->addWidget(edtHomeAddr, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    Allergy = makeNamed<QWidget>(basic, "Allergy");
    auto* allergyLayout = new QHBoxLayout(Allergy);
    allergyLayout->setContentsMargins(0, 6, 0, 0);
    allergyLayout->addWidget(makeLabel(Allergy, "lblAllergy", QStringLiteral("药物过敏史：")));
    allergyLayout->addStretch();
    memAllergy = makeNamed<QPlainTextEdit>(basic, "memAllergy");

    auto* basicLayout = new QVBoxLayout(basic);
    basicLayout->addWidget(BasicInfo1);
    basicLayout->addWidget(Allergy);
    basicLayout->addWidget(memAllergy, 1);

    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(left, 1);
    pageLayout->addStretch(1);

    // Each edit writes into its own cdsPatient field. cmbSex is bound separately in bindSexCombo
    // because its display column depends on the language.
    bindLineEdit(edtName, cdsPatient, QStringLiteral("FName"));
    bindSpinBox(spnAge, cdsPatient, QStringLiteral("FAge"));
    bindLineEdit(edtIDCard, cdsPatient, QStringLiteral("FIDCard"));
    bindLineEdit(edtCard, cdsPatient, QStringLiteral("FCard"));
    bindLineEdit(edtBookID, cdsPatient, QStringLiteral("FBookID"));
    // The combo shows cdsBloodType's FNAME and stores the chosen row's FINTERID in FBloodType.
    bindLookupComboBox(cmbBloodType, cdsPatient, QStringLiteral("FBloodType"), cdsBloodType,
                       QStringLiteral("FINTERID"), QStringLiteral("FNAME"));
    bindLineEdit(edtHomeTel, cdsPatient, QStringLiteral("FHome_Tel"));
    bindLineEdit(edtMobile, cdsPatient, QStringLiteral("FMobile"));
    bindLineEdit(edtQQ, cdsPatient, QStringLiteral("FQQ"));
    bindLineEdit(edtHomeAddr, cdsPatient, QStringLiteral("FHome_Addr"));
    // The allergy memo edits the patient field FNouse_Medicine.
    bindMemo(memAllergy, cdsPatient, QStringLiteral("FNouse_Medicine"));

    // Every handler runs through guardedSlot with lcRecords, so an exception thrown by a store
    // call goes to the error path instead of leaving the slot.
    connect(btnSave, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnSaveClick));
    connect(btnDelete, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnDeleteClick));
    connect(btnImport, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnImportClick));
    connect(btnNote, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnNoteClick));
    connect(btnImageMgr, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnImageMgrClick));
    connect(btnSearch, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnSearchClick));
}

void TfrmSeeOnePatient::buildTreatmentTab(QWidget* page)
{
    auto* split = new QSplitter(Qt::Vertical, page);

    PanelDiseaseDesc = makeNamed<QWidget>(split, "PanelDiseaseDesc");
    dtpDate = makeNamed<QDateEdit>(PanelDiseaseDesc, "dtpDate");
    dtpDate->setCalendarPopup(true);
    cmbDoctor = makeNamed<QComboBox>(PanelDiseaseDesc, "cmbDoctor");
    memDescription = makeNamed<QPlainTextEdit>(PanelDiseaseDesc, "memDescription");
    auto* upper = new QGridLayout(PanelDiseaseDesc);
    upper->addWidget(makeLabel(PanelDiseaseDesc, "lblDate", QStringLiteral("诊疗日期：")), 0, 0);
    upper->addWidget(dtpDate, 0, 1);
    upper->addWidget(makeLabel(PanelDiseaseDesc, "lblDoctor", QStringLiteral("接诊医生：")), 0, 2);
    upper->addWidget(cmbDoctor, 0, 3);
    upper->setColumnStretch(4, 1);
    upper->addWidget(makeLabel(PanelDiseaseDesc, "lblDescription", QStringLiteral("病况描述：")), 1,
                     0, Qt::AlignTop);
    upper->addWidget(memDescription, 1, 1, 1, 4);

    panelMedicine = makeNamed<QWidget>(split, "panelMedicine");
    btnAddMedicine = makeButton(panelMedicine, "btnAddMedicine", QStringLiteral("添加"));
    btnDeleteMedicine = makeButton(panelMedicine, "btnDeleteMedicine", QStringLiteral("删除"));
    cxGrid1 = makeNamed<DataGrid>(panelMedicine, "cxGrid1");
    auto* lower = new QVBoxLayout(panelMedicine);
    auto* heading = new QHBoxLayout;
    heading->addWidget(makeLabel(panelMedicine, "lblMedicine", QStringLiteral("处方药：")));
    heading->addStretch();
    heading->addWidget(btnAddMedicine);
    heading->addWidget(btnDeleteMedicine);
    lower->addLayout(heading);
    lower->addWidget(cxGrid1, 1);
    // The description panel and the prescription panel share the splitter's height 42 to 58.
    split->setStretchFactor(0, 42);
    split->setStretchFactor(1, 58);

    // cxGrid1 edits cdsMedicine directly; its medicine and unit columns show the lookup names.
    cxGrid1->setDataSet(cdsMedicine);
    cxGrid1->addColumn(QStringLiteral("cxGridView1FEntryID"), QStringLiteral("FEntryID"),
                       QStringLiteral("序号"));
    const int medicineCol =
        cxGrid1->addColumn(QStringLiteral("cxGridView1FMedcine_find"),
                           QStringLiteral("FMedcine_find"), QStringLiteral("处方药"));
    const int unitCol =
        cxGrid1->addColumn(QStringLiteral("cxGridView1FUnitName_find"),
                           QStringLiteral("FUnitName_find"), QStringLiteral("单位"));
    cxGrid1->addColumn(QStringLiteral("cxGridView1FQty"), QStringLiteral("FQty"),
                       QStringLiteral("剂量"));
    cxGrid1->addColumn(QStringLiteral("cxGridView1FMemo"), QStringLiteral("FMemo"),
                       QStringLiteral("备注"));
    cxGrid1->setReadOnly(false);
    // The medicine and unit cells carry a button that emits cellButtonClicked; medicineCellButton
    // handles it and opens a picker.
    cxGrid1->setColumnButton(medicineCol);
    cxGrid1->setColumnButton(unitCol);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setColumnWidth(medicineCol, 180);
    // A right click offers the two actions, which call the same slots as the add and delete
    // buttons.
    cxGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    actAddMedicine = new QAction(QStringLiteral("添加处方"), cxGrid1);
    actAddMedicine->setObjectName(QStringLiteral("actAddMedicine"));
    actDeleteMedicine = new QAction(QStringLiteral("删除处方"), cxGrid1);
    actDeleteMedicine->setObjectName(QStringLiteral("actDeleteMedicine"));
    cxGrid1->addAction(actAddMedicine);
    cxGrid1->addAction(actDeleteMedicine);

    panelTreatment = makeNamed<QWidget>(page, "panelTreatment");
    btnNewTreatment = makeButton(panelTreatment, "btnNewTreatment", QStringLiteral("新增"));
    btnSaveTreatment = makeButton(panelTreatment, "btnSaveTreatment", QStringLiteral("保存"));
    memTreatment = makeNamed<QPlainTextEdit>(panelTreatment, "memTreatment");
    auto* right = new QVBoxLayout(panelTreatment);
    auto* rightHeading = new QHBoxLayout;
    rightHeading->addWidget(
        makeLabel(panelTreatment, "lblTreatment", QStringLiteral("治疗方案：")));
    rightHeading->addStretch();
    rightHeading->addWidget(btnNewTreatment);
    rightHeading->addWidget(btnSaveTreatment);
    right->addLayout(rightHeading);
    right->addWidget(memTreatment, 1);

    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(split, 3);
    pageLayout->addWidget(panelTreatment, 2);

    // The date, doctor and both memos edit the current cdsTreating row.
    bindDateEdit(dtpDate, cdsTreating, QStringLiteral("FDate"));
    bindLookupComboBox(cmbDoctor, cdsTreating, QStringLiteral("FDoctorID"), cdsDoctor,
                       QStringLiteral("FINTERID"), QStringLiteral("FNAME"));
    bindMemo(memDescription, cdsTreating, QStringLiteral("FDescription"));
    bindMemo(memTreatment, cdsTreating, QStringLiteral("FTreating"));

    connect(btnAddMedicine, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnAddMedicineClick));
    connect(actAddMedicine, &QAction::triggered, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnAddMedicineClick));
    connect(btnDeleteMedicine, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnDeleteMedicineClick));
    connect(actDeleteMedicine, &QAction::triggered, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnDeleteMedicineClick));
    // The lambda passes the clicked cell's row and column on to medicineCellButton.
    connect(
        cxGrid1, &DataGrid::cellButtonClicked, this,
        guardedSlot(lcRecords, [this](int row, int column) { medicineCellButton(row, column); }));
    connect(btnNewTreatment, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnNewTreatmentClick));
    connect(btnSaveTreatment, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnSaveTreatmentClick));
}

void TfrmSeeOnePatient::buildHistoryTab(QWidget* page)
{
    auto* left = new QWidget(page);
    btnRefresh = makeButton(left, "btnRefresh", QStringLiteral("刷新数据"));
    cxGrid3 = makeNamed<DataGrid>(left, "cxGrid3");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(btnRefresh);
    leftLayout->addWidget(cxGrid3, 1);
    // Moving through this grid moves cdsFangAnList, whose onAfterScroll loads that treatment's
    // lines into cxGrid2.
    cxGrid3->setDataSet(cdsFangAnList);
    cxGrid3->addColumn(QStringLiteral("cxGridView3FDate"), QStringLiteral("FDate"),
                       QStringLiteral("就诊日期"));
    cxGrid3->addColumn(QStringLiteral("cxGridView3FDoctorName_Find"),
                       QStringLiteral("FDoctorName_Find"), QStringLiteral("接诊医师"));
    cxGrid3->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid3->horizontalHeader()->setSectionsMovable(false);

    auto* middle = new QWidget(page);
    PanelDiseaseDesc1 = makeNamed<QWidget>(middle, "PanelDiseaseDesc1");
    dtpDate1 = makeNamed<QDateEdit>(PanelDiseaseDesc1, "dtpDate1");
    // The history date and doctor are disabled and the memos read-only: this tab only shows
    // treatments, and editing happens after btnEditHistory copies one to the treatment tab.
    dtpDate1->setReadOnly(true);
    dtpDate1->setEnabled(false);
    cmbDoctor1 = makeNamed<QComboBox>(PanelDiseaseDesc1, "cmbDoctor1");
    cmbDoctor1->setEnabled(false);
    memDescription1 = makeNamed<QPlainTextEdit>(PanelDiseaseDesc1, "memDescription1");
    memDescription1->setReadOnly(true);
    memDescription1->setStyleSheet(QLatin1String(kHistoryBlue));
    auto* upper = new QGridLayout(PanelDiseaseDesc1);
    upper->addWidget(makeLabel(PanelDiseaseDesc1, "lblDate1", QStringLiteral("诊疗日期：")), 0, 0);
    upper->addWidget(dtpDate1, 0, 1);
    upper->addWidget(makeLabel(PanelDiseaseDesc1, "lblDoctor1", QStringLiteral("接诊医生：")), 0,
                     2);
    upper->addWidget(cmbDoctor1, 0, 3);
    upper->setColumnStretch(4, 1);
    upper->addWidget(makeLabel(PanelDiseaseDesc1, "lblDescription1", QStringLiteral("病况描述：")),
                     1, 0, Qt::AlignTop);
    upper->addWidget(memDescription1, 1, 1, 1, 4);

    panelMedicine1 = makeNamed<QWidget>(middle, "panelMedicine1");
    cxGrid2 = makeNamed<DataGrid>(panelMedicine1, "cxGrid2");
    cxGrid2->setStyleSheet(QLatin1String(kHistoryBlue));
    auto* lower = new QVBoxLayout(panelMedicine1);
    lower->addWidget(makeLabel(panelMedicine1, "lblMedicine1", QStringLiteral("应用药物：")));
    lower->addWidget(cxGrid2, 1);
    cxGrid2->setDataSet(cdsMedicineFangAn);
    cxGrid2->addColumn(QStringLiteral("cxGridView2FSort"), QStringLiteral("FSort"),
                       QStringLiteral("序号"));
    cxGrid2->addColumn(QStringLiteral("cxGridView2FMedcine_find"), QStringLiteral("FMedcine_find"),
                       QStringLiteral("处方"));
    cxGrid2->addColumn(QStringLiteral("cxGridView2FUnitName_find"),
                       QStringLiteral("FUnitName_find"), QStringLiteral("单位"));
    cxGrid2->addColumn(QStringLiteral("cxGridView2FQty"), QStringLiteral("FQty"),
                       QStringLiteral("剂量"));
    cxGrid2->addColumn(QStringLiteral("cxGridView2FMemo"), QStringLiteral("FMemo"),
                       QStringLiteral("备注"));
    cxGrid2->horizontalHeader()->setStretchLastSection(true);

    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(PanelDiseaseDesc1, 42);
    middleLayout->addWidget(panelMedicine1, 58);

    auto* right = new QWidget(page);
    btnDeleteHistory = makeButton(right, "btnDeleteHistory", QStringLiteral("删除当前方案"));
    btnEditHistory = makeButton(right, "btnEditHistory", QStringLiteral("编辑当前方案"));
    panelTreatment1 = makeNamed<QWidget>(right, "panelTreatment1");
    memTreatment1 = makeNamed<QPlainTextEdit>(panelTreatment1, "memTreatment1");
    memTreatment1->setReadOnly(true);
    memTreatment1->setStyleSheet(QLatin1String(kHistoryBlue));
    auto* t1 = new QVBoxLayout(panelTreatment1);
    t1->setContentsMargins(0, 0, 0, 0);
    t1->addWidget(makeLabel(panelTreatment1, "lblTreatment1", QStringLiteral("治疗方案：")));
    t1->addWidget(memTreatment1, 1);
    auto* rightLayout = new QVBoxLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDeleteHistory);
    buttons->addWidget(btnEditHistory);
    buttons->addStretch();
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(panelTreatment1, 1);

    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(left, 2);
    pageLayout->addWidget(middle, 4);
    pageLayout->addWidget(right, 3);

    // Bound to cdsFangAnList, so these widgets follow whichever history row is current.
    bindDateEdit(dtpDate1, cdsFangAnList, QStringLiteral("FDate"));
    bindLookupComboBox(cmbDoctor1, cdsFangAnList, QStringLiteral("FDoctorID"), cdsDoctor,
                       QStringLiteral("FINTERID"), QStringLiteral("FNAME"));
    bindMemo(memDescription1, cdsFangAnList, QStringLiteral("FDescription"));
    bindMemo(memTreatment1, cdsFangAnList, QStringLiteral("FTreating"));

    connect(btnRefresh, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnRefreshClick));
    connect(btnEditHistory, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnEditHistoryClick));
    connect(btnDeleteHistory, &QPushButton::clicked, this,
            guardedSlot(lcRecords, this, &TfrmSeeOnePatient::btnDeleteHistoryClick));
}

// ---------------------------------------------------------------------------------------------
// Loading

void TfrmSeeOnePatient::LoadLookups()
{
    // Dictionary types: 1 sex, 2 doctor, 4 unit, 5 medicine, 3 blood type.
    PatientStore::loadLookup(m_data, *cdsSex, 1);
    PatientStore::loadLookup(m_data, *cdsDoctor, 2);
    PatientStore::loadLookup(m_data, *cdsUnit, 4);
    PatientStore::loadLookup(m_data, *cdsMedicineList, 5);
    PatientStore::loadLookup(m_data, *cdsBloodType, 3);
}

void TfrmSeeOnePatient::dictionariesChanged()
{
    // Reloads all five lookups, unlike ReloadMedicineLookups, which reloads only units and
    // medicines.
    LoadLookups();
}

void TfrmSeeOnePatient::ReloadMedicineLookups()
{
    PatientStore::loadLookup(m_data, *cdsUnit, 4);
    PatientStore::loadLookup(m_data, *cdsMedicineList, 5);
}

void TfrmSeeOnePatient::openPatient(int patientId)
{
    PatientStore::openPatient(m_data, *cdsPatient, patientId);
}

void TfrmSeeOnePatient::bindSexCombo()
{
    // Removes the combo's earlier binding before binding again, so two bindings never drive the
    // same combo; when there is none, fieldBinding's result is deleted as a null pointer. Language
    // 2 shows the FNAME_ENG column.
    delete fieldBinding(cmbSex);
    bindLookupComboBox(
        cmbSex, cdsPatient, QStringLiteral("FSexID"), cdsSex, QStringLiteral("FINTERID"),
        m_data.FLanguageIndex == 2 ? QStringLiteral("FNAME_ENG") : QStringLiteral("FNAME"));
}

void TfrmSeeOnePatient::OpenEmptyTreatment(int patientId)
{
    PatientStore::openEmptyTreatment(m_data, *cdsTreating, *cdsMedicine, patientId);
}

void TfrmSeeOnePatient::LoadTreatmentHistory(int patientId)
{
    // The history comes newest first, so the newest treatment's lines are shown. With no history
    // the lines set is still opened, with its columns but no row, so cxGrid2 has its headers.
    PatientStore::openTreatmentHistory(m_data, *cdsFangAnList, patientId);
    if (cdsFangAnList->isEmpty())
        PatientStore::openNoPrescriptions(m_data, *cdsMedicineFangAn);
    else
        LoadHistoryPrescriptions(cdsFangAnList->value(QStringLiteral("FInterID")).toInt());
}

void TfrmSeeOnePatient::LoadHistoryPrescriptions(int treatingId)
{
    // The lines are asked for with the shown patient's key, not the FPatientID of the history row.
    PatientStore::openPrescriptions(m_data, *cdsMedicineFangAn, recordKey(), treatingId);
}

void TfrmSeeOnePatient::LoadTreatmentForEdit(int patientId, int treatingId)
{
    // Replaces whatever cdsTreating and cdsMedicine held with the stored treatment and its lines.
    PatientStore::openTreatment(m_data, *cdsTreating, *cdsMedicine, patientId, treatingId);
}

void TfrmSeeOnePatient::InitPatientData(int patientId)
{
    // The hand-over belongs to the record the window was opened for, never to the next one.
    FStrArraySelectedImageIndex.clear();
    // The mode is set before the patient is opened. A stored patient also gets an empty treatment;
    // a new patient keeps whatever the hidden treatment tab held.
    guarded(lcRecords, [&] {
        if (patientId != -10) {
            SetNewPatientMode(false);
            OpenEmptyTreatment(-10);
        } else {
            SetNewPatientMode(true);
        }
        CurrentPatientID = patientId;
        openPatient(patientId);
        if (patientId == -10) {
            // Appending and posting at once gives the new patient a row with onNewRecord's
            // defaults and key -1, for the bound widgets to edit.
            cdsPatient->append();
            cdsPatient->post();
        }
        ShowPatientPicture();
        LoadTreatmentHistory(patientId);
    });
}

void TfrmSeeOnePatient::SetNewPatientMode(bool isNew)
{
    // The tabs are found by widget, not by index, so the hiding does not depend on their position.
    PageControl1->setTabVisible(PageControl1->indexOf(tsTreatment), !isNew);
    PageControl1->setTabVisible(PageControl1->indexOf(tsHistory), !isNew);
    for (QPushButton* b : {btnImport, btnNote, btnImageMgr, btnSearch})
        b->setEnabled(!isNew);
}

void TfrmSeeOnePatient::ShowPatientPicture()
{
    // A patient without a photo must not go on showing the previous patient's.
    imgPatient->clear();
    // Only a stored .jpg photo is shown: with FFileExt ".bmp", an empty extension or a null
    // FPicture the label stays blank. importPhoto always stores JPEG.
    if (cdsPatient->isEmpty())
        return;
    const QString ext = cdsPatient->value(QStringLiteral("FFileExt")).toString();
    const QVariant blob = cdsPatient->value(QStringLiteral("FPicture"));
    if (ext.isEmpty() || blob.isNull() || ext != QLatin1String(".jpg"))
        return;
    const QByteArray bytes = blob.toByteArray();
    const QImage image = codec::decodeJpeg(bytes);
    if (image.isNull())
        return;
    // The photo also goes beside the build's program, where other tools have always found it;
    // an installed program keeps it in the user's cache folder.
    const QString folder = passingFilesFolder();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier patient.jpg whole. With an empty folder nothing is opened.
    QSaveFile file(QDir(folder).filePath(QStringLiteral("patient") + ext));
    if (!folder.isEmpty() && file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
    // Scaled into the 150 by 180 label keeping its shape: a 600 by 800 photo scales by the smaller
    // factor, 0.225, to 135 by 180.
    imgPatient->setPixmap(QPixmap::fromImage(image).scaled(imgPatient->size(), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));
}

void TfrmSeeOnePatient::ApplyLanguage()
{
    // The built-in texts below are applied even when the caption table cannot be read.
    guarded(lcRecords, [&] {
        // The caption table is read under the catalog "Patient", with one key for each panel and
        // each grid, and with the window's name set last.
        const QString catalog = QStringLiteral("Patient");
        const std::pair<QWidget*, const char*> panels[] = {{PicPanel, "PicPanel"},
                                                           {BasicInfo1, "BasicInfo1"},
                                                           {Allergy, "Allergy"},
                                                           {PanelDiseaseDesc, "PanelDiseaseDesc"},
                                                           {panelMedicine, "panelMedicine"},
                                                           {panelTreatment, "panelTreatment"},
                                                           {PanelDiseaseDesc1, "PanelDiseaseDesc1"},
                                                           {panelMedicine1, "panelMedicine1"},
                                                           {panelTreatment1, "panelTreatment1"}};
        for (const auto& [panel, key] : panels)
            m_data.ChangeLanguage(panel, catalog, QString::fromLatin1(key));
        m_data.ChangeLanguage(cxGrid1, catalog, QStringLiteral("Grid1"));
        m_data.ChangeLanguage(cxGrid2, catalog, QStringLiteral("Grid2"));
        m_data.ChangeLanguage(cxGrid3, catalog, QStringLiteral("Grid3"));
        m_data.SetFormName(this, catalog);
    });
    // In any other language the texts below keep their design captions.
    const int lang = m_data.FLanguageIndex;
    // Only languages 1 and 2 have the texts set below.
    if (lang != 1 && lang != 2)
        return;
    const auto caption = [lang](const char* name) { return text(name, lang); };
    // The two date edits show dates the way language lang writes them.
    followLanguage(dtpDate, lang);
    followLanguage(dtpDate1, lang);
    PageControl1->setTabText(0, caption("records.seeonepatient.tabPatient"));
    PageControl1->setTabText(1, caption("records.seeonepatient.tabTreatment"));
    PageControl1->setTabText(2, caption("records.seeonepatient.tabHistory"));
    PageControl2->setTabText(0, caption("records.seeonepatient.tabBasicInfo"));
    btnRefresh->setText(caption("records.seeonepatient.refresh"));
    btnDeleteHistory->setText(caption("records.seeonepatient.deleteHistory"));
    btnEditHistory->setText(caption("records.seeonepatient.editHistory"));
    btnNewTreatment->setText(caption("records.seeonepatient.newTreatment"));
    actAddMedicine->setText(caption("records.seeonepatient.addPrescription"));
    actDeleteMedicine->setText(caption("records.seeonepatient.deletePrescription"));
    // Bound again so that sex names switch between FNAME and FNAME_ENG with the language.
    bindSexCombo();
}

// ---------------------------------------------------------------------------------------------
// Patient tab

void TfrmSeeOnePatient::btnSaveClick()
{
    // Ends any edit in progress before the row is opened again to set the birthday. An empty set
    // gets a new row instead.
    cdsPatient->checkBrowseMode();
    if (cdsPatient->isEmpty())
        cdsPatient->append();
    else
        cdsPatient->edit();
    // The birthday is today's month and day in the year FAge years back; an empty age counts as 0.
    cdsPatient->setValue(QStringLiteral("FBirthday"),
                         PatientStore::birthdayForAge(cdsPatient->value(QStringLiteral("FAge"))));
    cdsPatient->post();
    // Read before savePatient, which gives a new row its PatientID key, after which recordKey
    // would no longer be -1.
    const bool isNew = recordKey() == -1;
    // A failure goes on to the error path: the write was rolled back, and the dentist must not
    // think it stored.
    const int key = PatientStore::savePatient(m_data, *cdsPatient, FStrArraySelectedImageIndex);
    if (isNew) {
        CurrentPatientID = key;
        // The pictures now belong to this patient; a later new record must not take them.
        FStrArraySelectedImageIndex.clear();
    }
    // Reads the database again and leaves new-patient mode only when the row is found, so the
    // hidden tabs appear only for a stored patient.
    CheckPatientSaved(key);
}

void TfrmSeeOnePatient::CheckPatientSaved(int patientId)
{
    if (PatientStore::patientStored(m_data, patientId))
        SetNewPatientMode(false);
}

void TfrmSeeOnePatient::btnDeleteClick()
{
    // With no row, the confirmation gets an empty name.
    const QString name =
        cdsPatient->isEmpty() ? QString() : cdsPatient->value(QStringLiteral("FName")).toString();
    const int lang = m_data.FLanguageIndex;
    if (!ConfirmWarning(filledIn(text("records.seeonepatient.confirmDeletePatient", lang), name)))
        return;
    // The patient shown and asked about, whatever another window has made current since.
    const int key = recordKey();
    // Caught here rather than in guardedSlot, so the failure can be shown with its reason while
    // the window stays open on the patient.
    try {
        PatientStore::deletePatient(m_data, key);
    } catch (const std::exception& e) {
        qCWarning(lcRecords).noquote() << "deleting patient" << key << "failed:" << e.what();
        if (const QString failed = text("records.seeonepatient.deleteFailed", lang);
            !failed.isEmpty())
            ShowMessage(failed + QString::fromUtf8(e.what()));
        return;
    }
    // CurrentPatientID is cleared only while it still names the deleted patient or the new-patient
    // key; another patient made current elsewhere stays.
    if (CurrentPatientID == key || CurrentPatientID == -10)
        CurrentPatientID = -1;
    // Makes closeEvent skip its save questions for a patient that no longer exists.
    m_deleted = true;
    close();
}

void TfrmSeeOnePatient::btnImportClick()
{
    const QString filter = text("records.seeonepatient.photoFilter", m_data.FLanguageIndex);
    // A cancelled dialog gives an empty path, and nothing is imported.
    const QString path = openPhotoDialog ? openPhotoDialog(filter) : QString();
    if (!path.isEmpty())
        importPhoto(path);
}

// Checks the file, the extension and the size, turns the photo upright, encodes it as JPEG at
// quality 50 and shows it, then stores it. Any refusal shows one load-failed message, if the
// language has one.
void TfrmSeeOnePatient::importPhoto(const QString& path)
{
    const int lang = m_data.FLanguageIndex;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        showIfAny(text("records.seeonepatient.photoMissing", lang));
        return;
    }
    const auto loadFailed = [lang] {
        showIfAny(text("records.seeonepatient.photoLoadFailed", lang));
    };
    const QString ext = codec::normalizedExtension(QLatin1Char('.') + info.suffix());
    // Only files whose normalized extension is .bmp or .jpg go on to be read.
    if (ext != QLatin1String(".bmp") && ext != QLatin1String(".jpg")) {
        loadFailed();
        return;
    }
    // Bounded like every picture file read: a huge file is refused before it is read.
    const codec::PictureFile file = codec::readPictureFile(path);
    if (file.problem != codec::PictureFile::None) {
        qCWarning(lcRecords).noquote() << "photo refused:" << path << file.detail;
        loadFailed();
        return;
    }
    // Upright as the camera meant it: the photo is re-encoded anyway.
    const QImage image = codec::decodeUpright(file.bytes, ext);
    // A picture that cannot be decoded and one whose encoding comes out empty are both refused.
    const QByteArray jpeg = image.isNull() ? QByteArray() : codec::encodeJpeg(image, 50);
    if (jpeg.isEmpty()) {
        loadFailed();
        return;
    }
    // Shown before the store; if the store fails, ShowPatientPicture puts the stored photo back.
    imgPatient->setPixmap(QPixmap::fromImage(image).scaled(imgPatient->size(), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));
    // The refused photo must not stay behind in the view.
    if (!PatientStore::storePhoto(m_data, *cdsPatient, jpeg)) {
        ShowPatientPicture();
        loadFailed();
    }
}

void TfrmSeeOnePatient::btnNoteClick()
{
    // The note editor is modal and works on the same cdsPatient.
    TfrmPatientMemo memo(m_data, cdsPatient, this);
    memo.exec();
}

void TfrmSeeOnePatient::btnImageMgrClick()
{
    // The archive opens for the current patient: make that the one shown here.
    if (recordKey() > 0)
        CurrentPatientID = recordKey();
    // The archive is asked for only when a main window is found; otherwise the click does nothing
    // more.
    if (QWidget* main = FindFormByClassName(QStringLiteral("TfrmMain")))
        SendMessage(main, WM_SHOW_IMAGE_ARCHIVE);
}

void TfrmSeeOnePatient::btnSearchClick()
{
    // -1 means the search was cancelled, and the shown patient stays.
    const int found = TfrmFindBook::run(m_data, this);
    if (found == -1)
        return;
    CurrentPatientID = found;
    // Clears the picture hand-over and reloads the patient, its photo, an empty treatment and its
    // history.
    InitPatientData(found);
}

// ---------------------------------------------------------------------------------------------
// Current treatment

void TfrmSeeOnePatient::btnAddMedicineClick()
{
    // A line belongs to a treatment: adding the first line starts the treatment.
    if (cdsTreating->isEmpty()) {
        // Posting the new treatment row at once gives it key -1 and the patient's key. The line's
        // onNewRecord then finds a treatment to copy FInterID from, and saveTreatment replaces
        // that -1.
        cdsTreating->append();
        cdsTreating->post();
    }
    // Ends a pending edit of the treatment fields before the line set starts its append.
    cdsTreating->checkBrowseMode();
    cdsMedicine->append();
    cxGrid1->setFocus();
}

void TfrmSeeOnePatient::btnDeleteMedicineClick()
{
    if (cdsMedicine->isEmpty())
        return;
    // The deleted line's number stays counted by nextEntryId until the change is stored, so a new
    // line does not take it.
    cdsMedicine->deleteRecord();
}

void TfrmSeeOnePatient::medicineCellButton(int row, int column)
{
    const QString field = cxGrid1->column(column).fieldName;
    const bool isMedicine = field.compare(QLatin1String("FMedcine_find"), Qt::CaseInsensitive) == 0;
    // Type 5 picks a medicine for the medicine column and type 4 a unit for the unit column. A key
    // of 0 or less means nothing was picked, and the line is left as it was.
    const int key = TfrmSelectItem::pick(m_data, isMedicine ? 5 : 4, this);
    if (key <= 0)
        return;
    // A pending edit is posted before the cursor moves to the clicked row, so it is not carried
    // into another line.
    if (row != cdsMedicine->recNo()) {
        cdsMedicine->checkBrowseMode();
        cdsMedicine->setRecNo(row);
    }
    if (cdsMedicine->isEmpty())
        cdsMedicine->append();
    else if (!cdsMedicine->isEditing())
        cdsMedicine->edit();
    // Setting the key field is enough: the lookup field then shows the chosen name.
    cdsMedicine->setValue(isMedicine ? QStringLiteral("FMedicine") : QStringLiteral("FUnitID"),
                          key);
}

void TfrmSeeOnePatient::btnNewTreatmentClick()
{
    // Replaces whatever the treatment tab holds, saved or not, with an empty treatment of the
    // shown patient.
    OpenEmptyTreatment(-10);
}

void TfrmSeeOnePatient::btnSaveTreatmentClick()
{
    // A failed save throws; the new treatment's rows carry -1 again, and guardedSlot takes the
    // error path.
    PatientStore::saveTreatment(m_data, *cdsTreating, *cdsMedicine);
}

// ---------------------------------------------------------------------------------------------
// History

void TfrmSeeOnePatient::btnRefreshClick()
{
    // Closed first, so the list is read again from the database rather than kept.
    cdsFangAnList->close();
    LoadTreatmentHistory(recordKey());
}

void TfrmSeeOnePatient::btnEditHistoryClick()
{
    if (cdsFangAnList->isEmpty())
        return;
    // Loads the history row's own patient and treatment keys, then switches to the tab where they
    // can be edited.
    LoadTreatmentForEdit(cdsFangAnList->value(QStringLiteral("FPatientID")).toInt(),
                         cdsFangAnList->value(QStringLiteral("FInterID")).toInt());
    PageControl1->setCurrentWidget(tsTreatment);
}

void TfrmSeeOnePatient::btnDeleteHistoryClick()
{
    if (cdsFangAnList->isEmpty())
        return;
    const int key = cdsFangAnList->value(QStringLiteral("FInterID")).toInt();
    const int patient = cdsFangAnList->value(QStringLiteral("FPatientID")).toInt();
    const QString date =
        dateText(cdsFangAnList->value(QStringLiteral("FDate")).toDate(), m_data.FLanguageIndex);
    // The question names the treatment by its date, written as the current language writes dates.
    if (!ConfirmInfo(filledIn(
            text("records.seeonepatient.confirmDeleteTreatment", m_data.FLanguageIndex), date)))
        return;
    PatientStore::deleteTreatment(m_data, key, patient);
    // The list is reloaded so the deleted treatment disappears and the lines of the new current
    // row are shown.
    btnRefreshClick();
}

// ---------------------------------------------------------------------------------------------
// Messages and closing

bool TfrmSeeOnePatient::eventFilter(QObject* watched, QEvent* e)
{
    // Any other watched object, and the photo while import is disabled in new-patient mode, get
    // default handling, which does not accept a drop.
    if (watched != imgPatient || !btnImport->isEnabled())
        return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = drag->mimeData()->urls();
        // Only a drag of exactly one local file is accepted; two files, or a web link, fall
        // through and are refused.
        if (urls.size() == 1 && urls.first().isLocalFile()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (e->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = drop->mimeData()->urls();
        // Returning false leaves the drop unaccepted.
        if (urls.size() != 1 || !urls.first().isLocalFile())
            return false;
        drop->acceptProposedAction();
        const QString path = urls.first().toLocalFile();
        // After the drop returns, so the file manager does not wait for the store.
        QTimer::singleShot(0, this, guardedSlot(lcRecords, [this, path] { importPhoto(path); }));
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool TfrmSeeOnePatient::event(QEvent* e)
{
    // Window message from elsewhere: only the unit and medicine lookups are reloaded.
    if (int(e->type()) == WM_DICTIONARY_CHANGED) {
        guarded(lcRecords, [this] { ReloadMedicineLookups(); });
        return true;
    }
    if (int(e->type()) == WM_LANGUAGE_CHANGED) {
        // Captions, tab texts and the sex combo's column follow the new language.
        guarded(lcRecords, [this] { ApplyLanguage(); });
        return true;
    }
    return QWidget::event(e);
}

void TfrmSeeOnePatient::closeEvent(QCloseEvent* e)
{
    // Closing is never refused; unsaved work is offered for saving first.
    if (!m_deleted) {
        const int asked = m_data.FLanguageIndex;
        // Each question on its own: a failed patient save still offers the treatment.
        guarded(lcRecords, [&] {
            cdsPatient->checkBrowseMode();
            // The patient question is asked only when posting leaves stored-pending changes in the
            // row.
            if (cdsPatient->changeCount() > 0 &&
                ConfirmInfo(text("records.seeonepatient.patientChanged", asked)))
                btnSaveClick();
        });
        guarded(lcRecords, [&] {
            // A treatment is offered for saving only for a stored patient: saveTreatment needs a
            // patient key.
            if (recordKey() <= 0)
                return;
            cdsTreating->checkBrowseMode();
            if (cdsTreating->isEmpty())
                return;
            cdsMedicine->checkBrowseMode();
            // Either a changed treatment row or a changed line counts as unsaved treatment work.
            if ((cdsTreating->changeCount() > 0 || cdsMedicine->changeCount() > 0) &&
                ConfirmInfo(text("records.seeonepatient.treatmentChanged", asked)))
                btnSaveTreatmentClick();
        });
    }
    // Accepted whatever the answers or failures were, so the window always closes and is then
    // deleted.
    e->accept();
    QWidget::closeEvent(e);
}
