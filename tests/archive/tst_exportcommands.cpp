/*
 * Tests the export commands of the take-picture window. Each test starts from a fresh database
 * holding patient 1 and fills it with generated JPEG pictures. It opens the window for that
 * patient, marks frames by clicking their caption labels, and fires the window's actions by object
 * name. Answers replies to the export dialogs with preset folder and file names, and `m_boxes`
 * collects the message texts the window shows. The tests then check the files written, the
 * messages shown and the page counts of the reports.
 */
#include "appstate.h"
#include "dmdata.h"
#include "exportcommands.h"
#include "imagecodec.h"
#include "nodialogs.h"
#include "picturerecords.h"
#include "takepicture.h"
#include "testutils.h"
#include "thumbnail.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Answers the export dialogs; "printing" draws on a PDF so the pages can be counted.
class Answers : public ExportDialogs
{
public:
    // Records every caption asked for, so `refusals` can prove that no folder dialog was opened
    // before the refusal.
    QString chooseFolder(const QString& caption) override
    {
        captions << caption;
        return folder;
    }
    QString saveReportFile(const QString&) override { return reportFile; }
    // Paints onto a PDF at `printedFile` instead of a printer and reports success, so the printed
    // page count can be read back with `pdfPages`.
    bool print(const std::function<void(QPagedPaintDevice&)>& paint) override
    {
        QPdfWriter printer(printedFile);
        paint(printer);
        return true;
    }
    QString folder;
    QString reportFile;
    QString printedFile;
    QStringList captions;
};

// Reads the page count from the "Pages:" line that the external pdfinfo tool prints for the file.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    // Returns -1 when there is no "Pages:" line, for example when the tool is not installed or the
    // file was never written, so the page comparison fails.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT
private:
    // One temporary directory serves the whole test object; each row gets a fresh database inside
    // it, and export folders and report files are also created here.
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    NoDialogs m_pictureDialogs;
    Answers m_answers;

    // Stores `count` pictures for patient 1 and gives each one the tooth `tooth`, returning their
    // keys in insertion order.
    QList<int> store(int count, int tooth)
    {
        PictureDataSet pictures(*m_dm);
        PictureRecords records(*m_dm, pictures.images, m_pictureDialogs);
        QList<int> keys;
        for (int i = 0; i < count; ++i) {
            QImage img(64, 48, QImage::Format_RGB888);
            // The red channel is 15*i, so each picture differs; with the 13 pictures that
            // `refusals` stores it reaches 180, still within range.
            img.fill(QColor(15 * i, 100, 200));
            const int key =
                records.storeNewPicture(1, codec::encodeJpeg(img, 90), ".jpg", MakeThumbnail(img));
            PictureRecords::SetImageTooth(*m_dm, key, tooth);
            keys << key;
        }
        return keys;
    }
    // Opens the window for patient 1 and loads that patient's pictures. It then clicks the caption
    // labels of the first `marked` frames to mark them, so `marked` must not exceed the number of
    // stored pictures.
    std::unique_ptr<TfrmTakePicture> open(int marked)
    {
        auto w =
            std::make_unique<TfrmTakePicture>(*m_dm, 1, nullptr, &m_pictureDialogs, &m_answers);
        w->resize(1280, 760);
        w->show();
        w->ShowThisPatientImages(1, 0);
        for (int i = 0; i < marked; ++i)
            QTest::mouseClick(w->frames()[i]->findChild<QLabel*>("RzLlbMemo"), Qt::LeftButton);
        return w;
    }
    // Finds an action by its object name and triggers it; the check fails with the action's name
    // when no such action exists.
    static void trigger(TfrmTakePicture& w, const char* action)
    {
        auto* a = w.findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    // Writes the language index (1 Chinese, 2 English, as the menuCaptions rows show) into t_sys,
    // then reloads it so captions made afterwards use that language.
    void setLanguage(int index)
    {
        m_dm->ExcSQL("update t_sys set FValue=? where FKey='language'", {QString::number(index)});
        m_dm->GetLanguage();
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        // A fresh database per test row, with patient 1 inserted so that stored pictures and the
        // window have a patient to belong to.
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        m_dm->ExcSQL("insert into t_patient (FInterID, FName, FSexID) values (1, ?, 1)", {"王五"});
        // Clears the preset names and recorded captions so nothing carries over from the previous
        // row.
        m_answers = Answers();
    }
    void cleanup()
    {
        // The data module is released before the message presenter that was created ahead of it.
        m_dm.reset();
        m_boxes.reset();
    }

    // The export control's menu in both languages.
    void menuCaptions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("dicom");
        QTest::addColumn<QString>("button");
        QTest::newRow("Chinese") << 1 << "导出为 DICOM…"
                                 << "更多导出";
        QTest::newRow("English") << 2 << "Export as DICOM…"
                                 << "More exports";
    }
    void menuCaptions()
    {
        QFETCH(int, language);
        QFETCH(QString, dicom);
        QFETCH(QString, button);
        setLanguage(language);
        auto w = open(0);
        QCOMPARE(w->findChild<QToolButton*>("btnExportMore")->text(), button);
        QCOMPARE(w->findChild<QAction*>("pmiExportDicom")->text(), dicom);
        // Four to a page is the report layout selected when the window opens.
        QVERIFY(w->findChild<QAction*>("pmiFourPerPage")->isChecked());
    }

    // Marked pictures go into the chosen folder: DICOM files and the stored files.
    void exportsIntoAFolder_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ext");
        QTest::newRow("DICOM") << "pmiExportDicom"
                               << "dcm";
        QTest::newRow("stored files") << "pmiExportMany"
                                      << "jpg";
    }
    void exportsIntoAFolder()
    {
        QFETCH(QString, action);
        QFETCH(QString, ext);
        setLanguage(2);
        // Three pictures are stored but only the first two frames are marked, so exactly two files
        // are expected.
        const QList<int> keys = store(3, 36);
        auto w = open(2);
        const QList<int> marked = w->selectedKeys();
        QCOMPARE(marked.size(), 2);
        // Each row exports into its own subfolder named after the action, so the DICOM row and the
        // stored-files row never see each other's files.
        m_answers.folder = m_dir.filePath(action);
        QDir().mkpath(m_answers.folder);
        trigger(*w, action.toLatin1().constData());
        QStringList expected;
        // Expected names are the patient's name, the tooth, today's date and the picture key
        // joined by underscores. For key 5 as DICOM this gives "<name>_36_<yyyyMMdd>_5.dcm".
        for (int key : marked)
            expected << QStringLiteral("王五_36_%1_%2.%3")
                            .arg(QDate::currentDate().toString("yyyyMMdd"))
                            .arg(key)
                            .arg(ext);
        // Sorted because the directory listing comes back in name order.
        expected.sort();
        QCOMPARE(QDir(m_answers.folder).entryList(QDir::Files), expected);
        QCOMPARE(m_boxes->texts().last(),
                 QStringLiteral("2 files were written to %1").arg(m_answers.folder));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("message");
        QTest::newRow("DICOM of nothing")
            << "pmiExportDicom" << 0 << "Please mark the pictures to export！";
        QTest::newRow("files of nothing")
            << "pmiExportMany" << 0 << "Please mark the pictures to export！";
        QTest::newRow("report of nothing")
            << "pmiReportPdf" << 0 << "A picture report takes 1 to 12 marked pictures！";
        QTest::newRow("report of thirteen")
            << "pmiReportPdf" << 13 << "A picture report takes 1 to 12 marked pictures！";
    }
    // Each refusal must show only its own message, ask for no folder and write no report file.
    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(int, marked);
        QFETCH(QString, message);
        setLanguage(2);
        // Thirteen pictures are stored so the "report of thirteen" row can mark one more than a
        // report accepts.
        store(13, 11);
        auto w = open(marked);
        m_answers.folder = m_dir.path();
        m_answers.reportFile = m_dir.filePath("never.pdf");
        trigger(*w, action.toLatin1().constData());
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QVERIFY(m_answers.captions.isEmpty());
        QVERIFY(!QFile::exists(m_answers.reportFile));
    }

    // Five marked pictures: three pages two to a page, two pages four to a page, on paper too.
    void reportByLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("pages");
        QTest::newRow("two a page, PDF") << "pmiTwoPerPage"
                                         << "pmiReportPdf" << 3;
        QTest::newRow("four a page, PDF") << "pmiFourPerPage"
                                          << "pmiReportPdf" << 2;
        QTest::newRow("two a page, printed") << "pmiTwoPerPage"
                                             << "pmiReportPrint" << 3;
    }
    // The layout action is triggered before the report action. Five marked pictures give
    // ceil(5/2)=3 pages at two a page and ceil(5/4)=2 pages at four a page.
    void reportByLayout()
    {
        QFETCH(QString, layout);
        QFETCH(QString, action);
        QFETCH(int, pages);
        store(5, 16);
        auto w = open(5);
        trigger(*w, layout.toLatin1().constData());
        m_answers.reportFile = m_dir.filePath("report"); // ".pdf" is added
        m_answers.printedFile = m_dir.filePath("printed.pdf");
        trigger(*w, action.toLatin1().constData());
        // A saved report lands at the chosen name with ".pdf" appended; a printed one lands
        // wherever Answers::print wrote it.
        const QString made = action == QLatin1String("pmiReportPdf") ? m_dir.filePath("report.pdf")
                                                                     : m_answers.printedFile;
        QCOMPARE(pdfPages(made), pages);
        // Removed because the temporary directory outlives each row, and the next row's page count
        // must come from its own file.
        QFile::remove(made);
    }
};

QTEST_MAIN(TestExportCommands)
#include "tst_exportcommands.moc"
