// tour --database PATH --language 1|2 --out DIR
// Writes DIR/<class>.png and DIR/<class>.json (one object per visible widget) for each window.
// The database is copied first: the language is set in the copy, never in the original.
#include "application.h"
#include "appstate.h"
#include "backupwindow.h"
#include "basicinfo.h"
#include "cappicturestill.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "filedialogfilter.h"
#include "findbook.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "importbatch.h"
#include "importprogress.h"
#include "mainwindow.h"
#include "memo.h"
#include "messagebox.h"
#include "modifypassword.h"
#include "picturerecords.h"
#include "pictureview.h"
#include "seeonepatient.h"
#include "selectitem.h"
#include "splash.h"
#include "startup.h"
#include "syssetting.h"
#include "takepicture.h"
#include "testpatterncamera.h"
#include "texts.h"
#include "thumbnail.h"
#include "user.h"
#include "videowindow.h"
#include "zoomimage.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <cstdio>
#include <functional>

#include "captionpanel.h"

namespace {

// Five rounds of processEvents let posted layout and paint events, including events that other
// events post, reach the widgets. The count is fixed; there is no check for idleness.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What a user reads on a widget.
QString widgetText(const QWidget* w)
{
    // The texts are gathered, empties are dropped and the rest are joined with " | ". For example,
    // a push button "Export" whose menu holds "PDF" and "PNG" gives "Export | PDF | PNG". The
    // window title counts only for top-level widgets.
    QStringList parts;
    if (w->isWindow() && !w->windowTitle().isEmpty())
        parts << w->windowTitle();
    // The branches are exclusive: only the first class that matches adds its texts, besides the
    // window title.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        parts << b->text();
        if (const auto* p = qobject_cast<const QPushButton*>(w); p && p->menu()) {
            for (const QAction* a : p->menu()->actions())
                parts << a->text();
        }
    } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
        parts << l->text();
    } else if (const auto* c = qobject_cast<const CaptionPanel*>(w)) {
        parts << c->caption();
    } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        parts << g->title();
    } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        // A line edit that is not in Normal echo mode adds only its placeholder, so password text
        // never reaches the JSON.
        parts << (e->echoMode() == QLineEdit::Normal ? e->text() : QString())
              << e->placeholderText();
    } else if (const auto* cb = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < cb->count(); ++i)
            parts << cb->itemText(i);
    } else if (const auto* tb = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tb->count(); ++i)
            parts << tb->tabText(i);
    } else if (const auto* tv = qobject_cast<const QTableView*>(w)) {
        // A view without a model adds nothing. Hidden columns are skipped, so the header list
        // matches what the user sees.
        if (const QAbstractItemModel* m = tv->model()) {
            for (int i = 0; i < m->columnCount(); ++i) {
                if (!tv->isColumnHidden(i))
                    parts << m->headerData(i, Qt::Horizontal).toString();
            }
        }
    } else if (const auto* pt = qobject_cast<const QPlainTextEdit*>(w)) {
        parts << pt->toPlainText();
    } else if (const auto* te = qobject_cast<const QTextEdit*>(w)) {
        parts << te->toPlainText();
    }
    // Removing empty strings keeps separators from piling up, for example a button without text
    // inside a titled window.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" | "));
}

QJsonArray widgetList(QWidget* window)
{
    QJsonArray list;
    // The window comes first, followed by all its descendants at any depth, since findChildren
    // searches recursively.
    QList<QWidget*> all{window};
    all += window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // isVisible is also false for a widget whose ancestor is hidden, so the contents of
        // inactive tab pages are left out.
        if (!w->isVisible())
            continue;
        // Positions are relative to the window's top-left corner. The window itself is always at
        // 0,0.
        const QPoint at = w == window ? QPoint(0, 0) : w->mapTo(window, QPoint(0, 0));
        list.append(QJsonObject{{"class", QString::fromLatin1(w->metaObject()->className())},
                                {"objectName", w->objectName()},
                                {"text", widgetText(w)},
                                {"x", at.x()},
                                {"y", at.y()},
                                {"w", w->width()},
                                {"h", w->height()}});
    }
    return list;
}

// A dataset over sql that the window made from it owns.
template <class W> QWidget* overDataset(const QString& sql)
{
    auto* ds = new ClientDataSet;
    ds->setProvider(new DataSetProvider(*dmData, ds));
    dmData->GetDataset(*ds, sql);
    auto* w = new W(*dmData, ds);
    // The dataset is parented to the window only after the window exists. Deleting the window in
    // main then deletes the dataset too.
    ds->setParent(w);
    return w;
}

// The tool writes <class><suffix>.png and .json. For example, TfrmTakePicture with
// ".same-direction" gives TfrmTakePicture.same-direction.png. The result is false if either file
// fails, and the printed line says FAILED.
bool capture(QWidget* window, const QString& dir, const QString& suffix = QString())
{
    window->show();
    window->raise();
    settle();
    const QString name = QString::fromLatin1(window->metaObject()->className()) + suffix;
    // grab() renders the widget as it now stands on screen, which is why show and settle come
    // first.
    const bool png = window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    QFile json(QDir(dir).filePath(name + QStringLiteral(".json")));
    const bool ok = json.open(QIODevice::WriteOnly) &&
                    json.write(QJsonDocument(widgetList(window)).toJson()) > 0;
    std::printf("%s %s\n", qPrintable(name), png && ok ? "written" : "FAILED");
    return png && ok;
}

// A stand-in intraoral picture: gum-coloured background and a row of teeth.
QImage samplePicture(int seed)
{
    // The image is deterministic for a given seed. The seed raises the red of the top gradient
    // colour (150 + 10 × seed) and shifts each tooth down by (i + seed) % 3 × 12 px. For seed 1,
    // the first tooth starts at y = 162.
    QImage img(800, 600, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient bg(0, 0, 0, 600);
    bg.setColorAt(0, QColor(150 + seed * 10, 60, 70));
    bg.setColorAt(1, QColor(90, 30, 40));
    p.fillRect(img.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    // Four teeth, each 140 px wide, are spaced 170 px apart starting at x = 70, so the last one
    // ends at x = 720 within the 800 px width.
    for (int i = 0; i < 4; ++i) {
        QRadialGradient enamel(QPointF(140 + i * 170, 260), 120);
        enamel.setColorAt(0, QColor(250, 248, 235));
        enamel.setColorAt(1, QColor(205, 195, 170));
        p.setBrush(enamel);
        p.setPen(QPen(QColor(120, 100, 90), 3));
        p.drawRoundedRect(QRectF(70 + i * 170, 150 + (i + seed) % 3 * 12, 140, 230), 50, 60);
    }
    return img;
}

// The camera window with a test-pattern camera running; the hand-piece is present.
class TourHandpiece : public Equipment
{
public:
    // Fixed answers give the camera window the same equipment state on every run.
    int InitEquipment() override { return 1; }
    int ReadFromEquipment(int) override { return 0xFF; }
    int CloseEquipment() override { return 0; }
};

QWidget* cameraWindow(int mode)
{
    // Two test-pattern cameras are set up: the first with a description and a 1280×720 size, the
    // second with a friendly name and the ball pattern. The input list therefore shows two
    // entries.
    TestPatternCamera camera;
    camera.description = QStringLiteral("Intraoral camera (test pattern)");
    camera.width = 1280;
    camera.height = 720;
    TestPatternCamera second;
    second.friendlyName = QStringLiteral("USB 2.0 Camera");
    second.pattern = QStringLiteral("ball");
    auto* w = new TfrmCapPictureStill(
        *dmData, nullptr, 90001, std::make_unique<TourHandpiece>(),
        std::make_unique<TestPatternDevices>(QList<TestPatternCamera>{camera, second}));
    w->show();
    settle();
    // The first camera is chosen once the window is shown. Mode 1 then switches to the second
    // recording mode.
    w->findChild<QComboBox*>(QStringLiteral("cbInputDev"))->setCurrentIndex(0);
    if (mode == 1)
        w->setRecordModeIndex(1);
    // Frames come from the streaming threads; give them time to reach the screen.
    for (int i = 0; i < 40 && w->VideoWindow1->frame().isNull(); ++i) {
        QThread::msleep(25);
        settle();
    }
    return w;
}

// A few filed pictures of the sample patient, so the archive shows a real chart.
void storeSamplePictures()
{
    // Pictures are stored through the program's own record code, so the archive sees them exactly
    // as it would see real ones.
    PictureDataSet pictures(*dmData);
    DefaultPictureDialogs dialogs(*dmData);
    PictureRecords records(*dmData, pictures.images, dialogs);
    // The six pictures go to teeth 16 (twice), 36 and 46. The two zeros leave the last two
    // pictures without a tooth.
    const int teeth[] = {16, 16, 36, 46, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const QImage img = samplePicture(i);
        // Each picture is stored as a quality-90 JPEG with its thumbnail. The returned key is what
        // SetImageTooth needs.
        const int key = records.storeNewPicture(90001, codec::encodeJpeg(img, 90),
                                                QStringLiteral(".jpg"), MakeThumbnail(img));
        if (teeth[i] != 0)
            PictureRecords::SetImageTooth(*dmData, key, teeth[i]);
    }
    // The memo goes to every t_tooth row with tooth index 36, which in this copy means the sample
    // picture assigned to 36.
    dmData->ExcSQL(QStringLiteral("update t_tooth set FMemo=? where FToothIndex=36"),
                   {QStringLiteral("龋齿 caries")});
}

// The comparison window over the sample patient's six pictures, in one layout.
QWidget* compareSamples(int layout)
{
    ClientDataSet rows;
    DataSetProvider provider{*dmData};
    rows.setProvider(&provider);
    // Only rows with a file extension are taken. The picture-less tooth row inserted in main is
    // therefore left out, leaving the six stored pictures.
    dmData->GetDataset(rows, QStringLiteral("select FInterID from t_tooth where FPatientID=90001 "
                                            "and FFileExt is not null order by FInterID"));
    QList<int> keys;
    for (rows.first(); !rows.eof(); rows.next())
        keys << rows.value(QStringLiteral("FInterID")).toInt();
    // mid(0, 6) caps the comparison at six pictures, even if the copy already held more for this
    // patient.
    auto* w = new TfrmZoomImage(*dmData, keys.mid(0, 6));
    w->resize(1280, 800);
    // The combo box and ArrangeFrames are both given the layout, so the control shows the layout
    // the frames are in.
    w->RzDBComboBox1->setCurrentIndex(layout);
    w->ArrangeFrames(layout);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"database", "Database file (copied, not changed).", "path"});
    // Without --language the value is "1", and that value is written into the copy as it stands.
    cli.addOption({"language", "1 Chinese, 2 English.", "index", "1"});
    cli.addOption({"out", "Folder for the screenshots and widget lists.", "dir"});
    cli.process(app);
    if (!cli.isSet("database") || !cli.isSet("out")) {
        std::fprintf(stderr, "usage: tour --database PATH --language 1|2 --out DIR\n");
        return 2;
    }
    const QString outDir = cli.value("out");
    QDir().mkpath(outDir);
    // The temporary folder holds the database copy and any recordings. It is removed when main
    // returns.
    QTemporaryDir work;
    TfrmCapPictureStill::setRecordingDirectory(work.path());
    const QString copy = work.filePath(QStringLiteral("tour.fdb"));
    // QFile::copy fails if the target exists, which the fresh temporary folder rules out. A
    // failure here means the source could not be read.
    if (!QFile::copy(cli.value("database"), copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(cli.value("database")));
        return 1;
    }
    // The copy is made writable by its owner, whatever the source file's permissions were.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    TdmData data(copy);
    if (!data.isConnected())
        return 1;
    data.ExcSQL(QStringLiteral("update t_sys set FValue=? where FCatalog='common' and "
                               "FKey='language'"),
                {cli.value("language")});
    // The language is read back from the copy's settings, so FLanguageIndex reflects the value
    // just written. A value other than 1 or 2 leaves the title unchanged.
    data.GetLanguage();
    // The first administrator's name becomes the user name the windows show.
    data.FUserName =
        data.GetScular(QStringLiteral("select FName from t_user where FIsAdmin=1")).toString();
    if (data.FLanguageIndex == 1)
        setApplicationTitle(QStringLiteral("鹊岭"));
    else if (data.FLanguageIndex == 2)
        setApplicationTitle(QStringLiteral("Quillbrook"));

    // Rows for the windows that edit one.
    data.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName, FMemo) values (?, ?, ?)"),
                {90001, QStringLiteral("张三 Zhang San"),
                 QStringLiteral("青霉素过敏 / allergic to penicillin")});
    // This tooth row has no file extension, so it is a record without a picture for the memo
    // window. compareSamples leaves it out.
    data.ExcSQL(QStringLiteral("insert into t_tooth (FInterID, FPatientID, FPositionIndex, "
                               "FToothIndex, FMemo) values (?, ?, 4, 46, ?)"),
                {90001, 90001, QStringLiteral("右下第一磨牙 / lower right first molar")});

    data.ExcSQL(QStringLiteral("update t_patient set FSexID=1, FAge=42, FMobile='13800138000', "
                               "FCard='A-1024', FBloodType=4, FNouse_Medicine=? where "
                               "FInterID=90001"),
                {QStringLiteral("青霉素 / penicillin")});
    data.ExcSQL(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) values "
                               "(90001, 5, 'Amoxicillin 阿莫西林', 1)"));
    data.ExcSQL(QStringLiteral("insert into t_subMessage (FInterID, FTypeID, FName, FUse) values "
                               "(90002, 4, 'mg', 1)"));
    // Two treatments for patient 90001 differ only in their day. Each gets two medicine lines
    // pointing at dictionary items 90001 (the medicine) and 90002 (the unit), with quantity 250.
    for (int t : {90001, 90002}) {
        data.ExcSQL(QStringLiteral("insert into t_treating (FInterID, FPatientID, FDate, "
                                   "FDoctorID, FDescription, FTreating) values (?, 90001, ?, 3, "
                                   "?, ?)"),
                    {t, QDate(2026, 11, t == 90001 ? 3 : 24),
                     QStringLiteral("46 龋齿 / caries on 46"),
                     QStringLiteral("充填 / composite filling")});
        for (int line : {1, 2})
            data.ExcSQL(QStringLiteral("insert into t_medicine (FInterID, FEntryID, FSort, "
                                       "FPatientID, FMedicine, FUnitID, FQty, FMemo) values (?, "
                                       "?, ?, 90001, 90001, 90002, 250, 'tid')"),
                        {t, line, line});
    }

    // The pictures are stored after the patient row exists, so they file under patient 90001.
    storeSamplePictures();

    // A few more patients, dictionary items and an ordinary account for the list windows.
    const QString patient = QStringLiteral("insert into t_patient (FInterID, FName, FSexID, "
                                           "FAge, FMobile, FHome_Tel, FCard, FIDCard, FBookID) "
                                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    data.ExcSQL(patient, {90002, QStringLiteral("李四 Li Si"), 2, 34, QStringLiteral("13900002222"),
                          QStringLiteral("0571-88881234"), QStringLiteral("C0002"),
                          QStringLiteral("330102199001011234"), QStringLiteral("B-17")});
    // The same nine-parameter statement is reused. Empty QVariants leave this patient's home phone
    // and ID card null.
    data.ExcSQL(patient,
                {90003, QStringLiteral("Mary O'Brien"), 2, 52, QStringLiteral("13800009999"),
                 QVariant(), QStringLiteral("C0003"), QVariant(), QStringLiteral("B-18")});
    const QString item = QStringLiteral(
        "insert into t_subMessage (FInterID, FTypeID, FName, FUse) values (?, ?, ?, ?)");
    data.ExcSQL(item, {90010, 4, QStringLiteral("片 tablet"), 1});
    data.ExcSQL(item, {90011, 4, QStringLiteral("粒 capsule"), 1});
    // FUse 0 adds one item that is out of use next to the others, so the lists show both kinds.
    data.ExcSQL(item, {90012, 4, QStringLiteral("ml"), 0});
    data.ExcSQL(item, {90020, 5, QStringLiteral("阿莫西林 amoxicillin"), 1});
    data.ExcSQL(item, {90021, 5, QStringLiteral("布洛芬 ibuprofen"), 1});
    // An ordinary account (FIsAdmin 0) with id 2 joins the administrator, so the user list holds
    // more than one row.
    data.ExcSQL(QStringLiteral("insert into t_user (FInterID, FAccount, FName, FPsw, FIsAdmin, "
                               "FUse) values (2, ?, ?, ?, 0, 1)"),
                {QStringLiteral("wang"), QStringLiteral("wang"), QStringLiteral("wang")});

    // Each window of the program, as a user first sees it.
    const std::vector<std::pair<QString, std::function<QWidget*()>>> windows = {
        {{}, [] { return new TfrmSplash(*dmData); }},
        {{}, [] { return new TfrmModifyPassword(*dmData, QStringLiteral("1")); }},
        {{}, [] { return new TfrmSysSetting(*dmData); }},
        {{},
         [] {
             // Two verified backups of the tour's database in a folder of the tour's own.
             static QTemporaryDir dir;
             // The static folder outlives the lambda, so the backups still exist while the window
             // is captured. Two backups are made, nine days and one day back, and their outcomes
             // are ignored.
             BackupSettings settings;
             settings.folder = dir.filePath(QStringLiteral("backups"));
             const QString db = dmData->databasePath();
             for (int daysAgo : {9, 1})
                 makeBackup(DatabaseAddress::embedded(db), settings.folder,
                            QDateTime::currentDateTime().addDays(-daysAgo), QFileInfo(db).size());
             return new TfrmBackup(*dmData, settings);
         }},
        {{},
         [] {
             // The main window is given the program's own window list, so its commands match the
             // real program.
             auto* w = new TfrmMain(*dmData, programWindows(*dmData));
             w->resize(1280, 800);
             return w;
         }},
        {{},
         [] {
             return overDataset<TfrmMemo>(
                 QStringLiteral("select * from t_tooth where FInterID=90001"));
         }},
        {{},
         [] {
             return overDataset<TfrmPatientMemo>(
                 QStringLiteral("select * from t_patient where FInterID=90001"));
         }},
        {{},
         [] {
             auto* w = new TfrmTakePicture(*dmData, 90001);
             w->resize(1280, 760);
             return w;
         }},
        {QStringLiteral(".same-direction"),
         [] {
             // The radio button is clicked and tooth 16's panel pressed only after the window is
             // shown and settled, so that state shows in the capture.
             auto* w = new TfrmTakePicture(*dmData, 90001);
             w->resize(1280, 760);
             w->show();
             settle();
             w->findChild<QRadioButton*>(QStringLiteral("rbSameDirection"))->click();
             w->chartPanelPressed(w->toothPanel(16), Qt::LeftButton);
             return w;
         }},
        {QStringLiteral(".export-menu"),
         [] {
             // The export control's menu, taken out of an archive window to stand on its own.
             TfrmTakePicture archive(*dmData, 90001);
             auto* menu = archive.findChild<QMenu*>(QStringLiteral("pmExportMore"));
             // The menu would die with the stack-local archive at the end of the lambda. Taking it
             // out as a parentless window keeps it alive until main deletes it.
             menu->setParent(nullptr, Qt::Window);
             return static_cast<QWidget*>(menu);
         }},
        {QStringLiteral(".observation-room"),
         [] {
             // Patient key 0 opens the window without a patient; its suffix names that view.
             auto* w = new TfrmTakePicture(*dmData, 0);
             w->resize(1280, 760);
             return w;
         }},
        {QStringLiteral(".import-progress"),
         [] {
             const int lang = dmData->FLanguageIndex;
             // The dialog is made for 24 pictures with its value at 9, and its label is filled
             // with the numbers 10 and 24 from the program's text.
             QProgressDialog* d = makeImportProgress(lang, 24, nullptr);
             d->setValue(9);
             d->setLabelText(text("archive.importbatch.progress", lang).arg(10).arg(24));
             return static_cast<QWidget*>(d);
         }},
        {QStringLiteral(".import-summary"),
         [] {
             // A batch as a phone's folder brings it: a picture, its copy, and files no
             // picture can be made of.
             static QTemporaryDir dir;
             // The batch holds a valid JPEG, an identical copy, an empty file, a JPEG cut in half,
             // and a short HEIC-named file.
             QImage picture(640, 480, QImage::Format_RGB888);
             picture.fill(QColor(200, 120, 110));
             const QByteArray jpeg = codec::encodeJpeg(picture, 90);
             const QList<std::pair<QString, QByteArray>> files = {
                 {QStringLiteral("IMG_0101.JPG"), jpeg},
                 {QStringLiteral("IMG_0101 (copy).JPG"), jpeg},
                 {QStringLiteral("IMG_0102.jpg"), QByteArray()},
                 {QStringLiteral("IMG_0103.jpg"), jpeg.left(jpeg.size() / 2)},
                 {QStringLiteral("IMG_0104.HEIC"), QByteArray("\0\0\0\x18"
                                                              "ftypheic",
                                                              12)}};
             QStringList paths;
             // A path is listed even if writing its file failed, so the batch always receives five
             // names.
             for (const auto& [name, bytes] : files) {
                 QFile f(dir.filePath(name));
                 if (f.open(QIODevice::WriteOnly))
                     f.write(bytes);
                 paths << f.fileName();
             }
             // The batch is imported for patient 90002, and its summary is shown in a box built
             // the way the program builds message boxes.
             ImportBatch batch(*dmData, 90002);
             batch.run(paths);
             const MessageRequest r =
                 messageRequest(MessageRequest::Plain, batch.summary(dmData->FLanguageIndex),
                                dmData->FLanguageIndex);
             return static_cast<QWidget*>(new QMessageBox(r.icon, r.caption, r.text, r.buttons));
         }},
        {{}, [] { return new TfrmFindBook(*dmData); }},
        {{}, [] { return new TfmBasicInfo(*dmData); }},
        {QStringLiteral(".medicines"),
         [] {
             auto* w = new TfmBasicInfo(*dmData);
             // Tab index 1 of the basic information window is the view this capture names
             // ".medicines".
             w->findChild<QTabWidget*>(QStringLiteral("cxPageControl1"))->setCurrentIndex(1);
             return static_cast<QWidget*>(w);
         }},
        {QStringLiteral(".unit"), [] { return new TfrmSelectItem(*dmData, 4); }},
        {QStringLiteral(".medicine"), [] { return new TfrmSelectItem(*dmData, 5); }},
        {{}, [] { return new TfrmUser(*dmData); }},
        {{},
         [] {
             auto* w = new TfrmSeeOnePatient(*dmData, 90001);
             w->resize(1280, 760);
             return w;
         }},
        {QStringLiteral(".new"),
         [] {
             // Key -10 opens the record window in the state this capture names ".new".
             auto* w = new TfrmSeeOnePatient(*dmData, -10);
             w->resize(1280, 760);
             return w;
         }},
        {QStringLiteral(".treatment"),
         [] {
             auto* w = new TfrmSeeOnePatient(*dmData, 90001);
             w->resize(1280, 760);
             w->findChild<QPushButton*>(QStringLiteral("btnEditHistory"))->click();
             return w;
         }},
        {QStringLiteral(".history"),
         [] {
             auto* w = new TfrmSeeOnePatient(*dmData, 90001);
             w->resize(1280, 760);
             w->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(2);
             return w;
         }},
        {QStringLiteral(".calendar"),
         [] {
             // The treatment date's calendar, opened as a user opens it; the record goes with it.
             auto* record = new TfrmSeeOnePatient(*dmData, 90001);
             record->resize(1280, 760);
             auto* tabs = record->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
             // The tab holding the date field is made current before showing, so the field is
             // visible and able to take the click.
             tabs->setCurrentWidget(record->findChild<QWidget*>(QStringLiteral("TabSheet2")));
             record->show();
             settle();
             auto* date = record->findChild<QDateEdit*>(QStringLiteral("dtpDate"));
             // The point sits 4 px inside the right edge at mid-height, where the drop-down arrow
             // is drawn. Press and release are sent directly, so no real mouse is needed.
             const QPointF arrow(date->width() - 4, date->height() / 2);
             for (const QEvent::Type type :
                  {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QMouseEvent click(type, arrow, date->mapToGlobal(arrow), Qt::LeftButton,
                                   Qt::LeftButton, Qt::NoModifier);
                 QCoreApplication::sendEvent(date, &click);
             }
             settle();
             // The calendar's popup is the window captured. Linking its destruction to the
             // record's deleteLater frees the record once main deletes the popup.
             QWidget* popup = date->calendarWidget()->window();
             QObject::connect(popup, &QObject::destroyed, record, &QObject::deleteLater);
             return popup;
         }},
        {QStringLiteral(".question"),
         [] {
             const int lang = dmData->FLanguageIndex;
             const MessageRequest r = messageRequest(
                 MessageRequest::ConfirmQuestion,
                 text("archive.picturerecords.confirmAssign", lang).arg(3).arg(46), lang);
             auto* box = new QMessageBox(r.icon, r.caption, r.text, r.buttons);
             // No is made the default button, so the capture shows it highlighted.
             box->setDefaultButton(QMessageBox::No);
             return static_cast<QWidget*>(box);
         }},
        {QStringLiteral(".file-dialog"),
         [] {
             static QTemporaryDir dir;
             auto* d = new QFileDialog(nullptr, QString(), dir.path(),
                                       fileDialogFilter(text("records.seeonepatient.photoFilter",
                                                             dmData->FLanguageIndex)));
             // Qt's own dialog is a widget tree that grab() and widgetList can read, unlike a
             // native one.
             d->setOption(QFileDialog::DontUseNativeDialog);
             return static_cast<QWidget*>(d);
         }},
        {{}, [] { return cameraWindow(0); }},
        {QStringLiteral(".recording-mode"), [] { return cameraWindow(1); }},
        {QStringLiteral(".layout-0"), [] { return compareSamples(0); }},
        {QStringLiteral(".layout-1"), [] { return compareSamples(1); }},
        {QStringLiteral(".layout-2"), [] { return compareSamples(2); }},
        {QStringLiteral(".layout-3"), [] { return compareSamples(3); }},
        {QStringLiteral(".layout-4"), [] { return compareSamples(4); }},
        {QStringLiteral(".layout-5"), [] { return compareSamples(5); }},
        {QStringLiteral(".loupe"),
         [] {
             // Layout 4 is reused, and the right press lands at 45% across and halfway down the
             // first frame's viewport.
             auto* w = static_cast<TfrmZoomImage*>(compareSamples(4));
             w->show();
             settle();
             // A right press on the first picture opens its magnifier there.
             QWidget* view = w->FArrayFrameImage[0]->source()->viewport();
             const QPointF at(view->width() * 0.45, view->height() * 0.5);
             QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::RightButton,
                               Qt::RightButton, Qt::NoModifier);
             QCoreApplication::sendEvent(view, &press);
             settle();
             return static_cast<QWidget*>(w);
         }},
    };
    bool ok = true;
    // Windows are made, captured and deleted one at a time, in list order. settle after each
    // delete lets pending events finish before the next window is built.
    for (const auto& [suffix, make] : windows) {
        QWidget* w = make();
        // capture comes before && ok, so every window is captured even after an earlier failure.
        ok = capture(w, outDir, suffix) && ok;
        delete w;
        settle();
    }
    // The exit code is 1 if any window failed to be written.
    return ok ? 0 : 1;
}
