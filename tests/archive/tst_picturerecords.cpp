/*
 * Tests PictureRecords, which imports, stores, exports, annotates, deletes, assigns and lists a
 * patient's pictures in t_tooth. It also covers thumbnail checks and the conversion of
 * pipe-separated file filters. init builds a fresh database for every slot, so the ToothID counter
 * in t_maxID starts at 1 and the first stored key is 1. The dataset gets its rows through a
 * DataSetProvider that PictureRecords::configureProvider prepares before it is attached. The
 * Dialogs fake answers the file and memo prompts from queues, and m_boxes records every message
 * box and answers confirmations from its answers list.
 */
#include "clientdataset.h"
#include "dberror.h"
#include "dmdata.h"
#include "filedialogfilter.h"
#include "imagecodec.h"
#include "picturerecords.h"
#include "testutils.h"
#include "thumbnail.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <memory>

namespace {

// Pure red and blue halves with a white centre box, used for imports, exports and thumbnails.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    p.fillRect(w / 4, h / 4, w / 2, h / 2, Qt::white);
    return img;
}

// Encodes to PNG in memory, giving the import a format that is neither JPEG nor BMP and so must be
// converted.
QByteArray png(const QImage& img)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Answers the file and memo dialogs from queues, and remembers the filters it was given.
class Dialogs : public PictureDialogs
{
public:
    // Both file prompts record the filter they were given and share one queue. An empty queue
    // returns a null string, which the import treats as the user cancelling.
    QString openPictureFile(const QString& filter) override
    {
        filters << filter;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString savePictureFile(const QString& filter) override
    {
        filters << filter;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    // Remembers the memo of the dataset's current row, as the dialog would show it. Only a null
    // memoAnswer cancels; an empty but non-null string is stored as the new memo.
    bool editMemo(ClientDataSet& images, QString& memo) override
    {
        shownMemo = images.value("FMEMO").toString();
        if (memoAnswer.isNull())
            return false;
        memo = memoAnswer;
        return true;
    }
    QStringList files;
    QStringList filters;
    QString memoAnswer; // null: the user cancels
    QString shownMemo;
};

} // namespace

class TestPictureRecords : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    std::unique_ptr<ClientDataSet> m_images;
    std::unique_ptr<DataSetProvider> m_provider;
    Dialogs m_dialogs;
    std::unique_ptr<PictureRecords> m_records;

    // A short write is fatal, so no test runs on a half-written file.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // FMaxID of the ToothID row is the key the next store hands out. It reads 1 in a fresh
    // database; after storing key 41 it reads 42.
    int counter()
    {
        return m_dm->GetScular("select FMaxID from t_maxID where FKey='ToothID'").toInt();
    }
    // The where clause is pasted into the SQL as text; callers pass only fixed conditions.
    int rows(const QString& where = "1=1")
    {
        return m_dm->GetScular("select count(*) from t_tooth where " + where).toInt();
    }
    // Refetches one patient's rows in key order into the dataset the records work on.
    void list(int patient = 1)
    {
        m_dm->GetDataset(*m_images, "select * from t_tooth where FPatientID=? order by FInterID",
                         {patient});
    }
    // Three stored pictures of patient 1: keys 1 to 3, the second a camera BMP.
    void storeThree()
    {
        const QImage img = pattern(64, 48);
        const QByteArray jpg = codec::encodeJpeg(img, 90);
        m_records->storeNewPicture(1, jpg, ".jpg", MakeThumbnail(img));
        m_records->storeNewPicture(1, codec::encodeBmp(img), ".bmp", MakeThumbnail(img));
        m_records->storeNewPicture(1, jpg, ".jpg", MakeThumbnail(img));
        list();
    }
    // Writes the language into t_sys and reloads it. For indexes other than 1 and 2 it also sets
    // FLanguageIndex directly, which the no-language row of deleteAllShown needs.
    void setLanguage(int index)
    {
        m_dm->ExcSQL("update t_sys set FValue=? where FKey='language'", {QString::number(index)});
        m_dm->GetLanguage();
        if (index != 1 && index != 2)
            m_dm->FLanguageIndex = index;
    }

private slots:
    // A new database per slot keeps counters and rows from leaking between tests. Assigning a new
    // Dialogs empties the queues and recorded filters before the records take a reference to it.
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        m_images = std::make_unique<ClientDataSet>();
        m_provider = std::make_unique<DataSetProvider>(*m_dm);
        PictureRecords::configureProvider(*m_provider);
        m_images->setProvider(m_provider.get());
        m_dialogs = Dialogs();
        m_records = std::make_unique<PictureRecords>(*m_dm, *m_images, m_dialogs);
        list();
    }
    // Teardown runs from the records down to the data module they use, the reverse of how init
    // builds them.
    void cleanup()
    {
        m_records.reset();
        m_images.reset();
        m_provider.reset();
        m_dm.reset();
        m_boxes.reset();
    }

    // What each kind of file becomes: a JPEG kept byte for byte, anything else converted.
    void importStoresPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unchanged");
        // The import keeps a JPEG's bytes as they are and converts the other kinds. Whatever the
        // source, the thumbnail is checked at 192 x 154.
        const QImage img = pattern(1920, 1080);
        QTest::newRow("Photo.JPG") << "Photo.JPG" << codec::encodeJpeg(img, 85) << true;
        QTest::newRow("24-bit BMP") << "camera.bmp" << codec::encodeBmp(img) << false;
        QTest::newRow("PNG") << "scan.png" << png(img) << false;
    }
    void importStoresPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unchanged);
        m_dialogs.files = {writeFile(name, bytes)};
        QCOMPARE(counter(), 1);
        // ImportImageFile takes its file from the dialog. The new row must have key 1, position 5,
        // no tooth and no memo, today's date, and .jpg for both the picture and the thumbnail,
        // even for the BMP and PNG files.
        QCOMPARE(m_records->ImportImageFile(7), PictureRecords::ImportResult::Stored);
        QVERIFY(m_boxes->shown.isEmpty());
        QCOMPARE(counter(), 2);
        // The dialog receives the filter in its pipe-separated form; fileDialogFilters checks the
        // conversion to Qt's form.
        QCOMPARE(m_dialogs.filters,
                 QStringList{"jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp|全部文件|*.*"});

        list(7);
        QCOMPARE(m_images->recordCount(), 1);
        QCOMPARE(m_images->value("FINTERID").toInt(), 1);
        QCOMPARE(m_images->value("FPOSITIONINDEX").toInt(), 5);
        QVERIFY(m_images->value("FTOOTHINDEX").isNull());
        QVERIFY(m_images->value("FMEMO").isNull());
        QCOMPARE(m_images->value("FDATE").toDate(), QDate::currentDate());
        QCOMPARE(m_images->value("FFILEEXT").toString(), QString(".jpg"));
        QCOMPARE(m_images->value("FSMALLFILEEXT").toString(), QString(".jpg"));
        const QByteArray big = m_images->value("FBIGIMAGE").toByteArray();
        // A converted picture is only checked to decode as a JPEG at the full 1920 x 1080.
        if (unchanged)
            QCOMPARE(big, bytes);
        else
            QCOMPARE(codec::decodeJpeg(big).size(), QSize(1920, 1080));
        QCOMPARE(codec::decodeJpeg(m_images->value("FSMALLIMAGE").toByteArray()).size(),
                 QSize(192, 154));
    }

    // Refused files store nothing and leave the counter where it was; the box names the file
    // and says why, in either language, and the refusal is logged.
    void importRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // QFile::resize grows the empty file to that size without writing data, so the 256 MB case
        // costs no real bytes.
        QTest::addColumn<qint64>("sparseSize"); // > 0: a file of that size with nothing in it
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        const QByteArray jpg = codec::encodeJpeg(pattern(200, 100), 90);
        const QByteArray bmp = codec::encodeBmp(pattern(64, 48));
        // The first 54 bytes are the BMP file and info headers. Width (offset 18) and height
        // (offset 22) are then overwritten, little-endian, with 20000 each.
        QByteArray hugeBmp = bmp.left(54);
        qToLittleEndian<qint32>(20000, hugeBmp.data() + 18);
        qToLittleEndian<qint32>(20000, hugeBmp.data() + 22);
        // %1 is filled with the file's path when the boxes are compared.
        const QString loadZh = "加载所选文件失败！\n%1：";
        const QString loadEn = "Failed to load the selected file！\n%1: ";
        QTest::newRow("JPEG cut in its header")
            << "broken.jpg" << jpg.left(40) << qint64(0) << loadZh + "文件不完整（被截断）"
            << loadEn + "the file is truncated";
        QTest::newRow("JPEG cut in its data")
            << "half.jpg" << jpg.left(jpg.size() / 2) << qint64(0)
            << loadZh + "文件不完整（被截断）" << loadEn + "the file is truncated";
        QTest::newRow("BMP cut in its rows")
            << "half.bmp" << bmp.left(1000) << qint64(0) << loadZh + "文件不完整（被截断）"
            << loadEn + "the file is truncated";
        QTest::newRow("text as JPEG")
            << "notes.jpg" << QByteArray("just some text\n") << qint64(0) << loadZh + "文件不是图片"
            << loadEn + "the file is not a picture";
        QTest::newRow("text as PNG")
            << "notes.png" << QByteArray("just some text\n") << qint64(0) << loadZh + "文件不是图片"
            << loadEn + "the file is not a picture";
        QTest::newRow("text file")
            << "notes.txt" << QByteArray("just some text\n") << qint64(0)
            << loadZh + "未知的图片格式" << loadEn + "the picture format is unknown";
        QTest::newRow("BMP header claiming 20000 x 20000")
            << "huge.bmp" << hugeBmp << qint64(0) << loadZh + "图片尺寸过大"
            << loadEn + "the picture is too large";
        QTest::newRow("empty file") << "empty.jpg" << QByteArray() << qint64(0)
                                    << loadZh + "文件是空的" << loadEn + "the file is empty";
        QTest::newRow("file above 256 MB")
            << "big.jpg" << QByteArray() << PictureRecords::kMaxImportBytes + 1
            << loadZh + "文件大于 256 MB" << loadEn + "the file is larger than 256 MB";
        // An empty name means the file is never written, so the import gets a path that does not
        // exist.
        QTest::newRow("missing file")
            << "" << QByteArray() << qint64(0) << "所选的文件不存在或格式错误！\n%1：无法打开文件"
            << "The selected file does not exist or is malformed！\n%1: the file cannot be opened";
    }
    void importRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, sparseSize);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        const QString path = name.isEmpty() ? m_dir.filePath("gone.jpg") : writeFile(name, bytes);
        if (sparseSize > 0) {
            QFile sparse(path);
            QVERIFY(sparse.resize(sparseSize));
        }
        // The same file is refused once per language. The boxes are cleared and the warning
        // re-expected each time, and the regex escapes the path and anchors at the start of the
        // message.
        for (int language : {1, 2}) {
            setLanguage(language);
            m_boxes->shown.clear();
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("^import refused: " + QRegularExpression::escape(path)));
            QCOMPARE(m_records->importFile(7, path), PictureRecords::ImportResult::Refused);
            QCOMPARE(m_boxes->texts(), QStringList{(language == 1 ? chinese : english).arg(path)});
            QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Plain);
        }
        // After both attempts no row exists and the counter still reads 1.
        QCOMPARE(rows(), 0);
        QCOMPARE(counter(), 1);
        if (sparseSize > 0)
            QFile::remove(path);
    }

    void importCancelledDoesNothing()
    {
        QCOMPARE(m_records->ImportImageFile(7), PictureRecords::ImportResult::Cancelled);
        QVERIFY(m_boxes->shown.isEmpty());
        QCOMPARE(rows(), 0);
    }

    // A failed store rolls the counter back with it and leaves nothing pending; the box says
    // the engine's cause after the message.
    void failedStoreSaysWhy_data()
    {
        // The first row pre-inserts key 1, which the counter would hand out next, for patient 99.
        // The second deletes the counter row itself. In both cases the engine's cause must appear
        // after the fixed head of the message.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("key already taken")
            << "insert into t_tooth (FInterID, FPatientID) values (1, 99)"
            << "violation of PRIMARY or UNIQUE KEY constraint";
        QTest::newRow("counter missing") << "delete from t_maxID where FKey='ToothID'"
                                         << "The key counter [ToothID] is missing";
    }
    void failedStoreSaysWhy()
    {
        QFETCH(QString, damage);
        QFETCH(QString, cause);
        QVERIFY(m_dm->ExcSQL(damage));
        const QVariant counterBefore =
            m_dm->GetScular("select FMaxID from t_maxID where FKey='ToothID'");
        const int rowsBefore = rows();
        list(7);
        setLanguage(2);
        const QString path = writeFile("a.jpg", codec::encodeJpeg(pattern(40, 30), 90));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^import not stored: "));
        QCOMPARE(m_records->importFile(7, path), PictureRecords::ImportResult::StoreFailed);
        QCOMPARE(m_boxes->shown.size(), 1);
        const QString head = "Operation failed : Image file format error or other error！\n";
        const QString text = m_boxes->shown[0].text;
        QVERIFY2(text.startsWith(head) && text.mid(head.size()).contains(cause), qPrintable(text));
        // For the missing counter, both reads give no value, so "unchanged" compares null with
        // null.
        QCOMPARE(m_dm->GetScular("select FMaxID from t_maxID where FKey='ToothID'"), counterBefore);
        QCOMPARE(rows(), rowsBefore);
        // No pending dataset changes and no open composed write mean the failed store left nothing
        // half done.
        QCOMPARE(m_images->changeCount(), 0);
        QVERIFY(!m_dm->inComposedWrite());
    }

    // The new key is the counter's current value, 41, not one past it, and patient 0 is accepted
    // as an owner.
    void newKeyIsTheCounter()
    {
        QVERIFY(m_dm->ExcSQL("update t_maxID set FMaxID=41 where FKey='ToothID'"));
        const QImage img = pattern(10, 10);
        QCOMPARE(
            m_records->storeNewPicture(0, codec::encodeJpeg(img, 90), ".jpg", MakeThumbnail(img)),
            41);
        QCOMPARE(counter(), 42);
        QCOMPARE(rows("FInterID=41 and FPatientID=0"), 1);
    }

    // The stored extension is added unless the name already ends in it (in any case); a BMP
    // is written as a BMP, a JPEG byte for byte.
    void exportWritesStoredFormat_data()
    {
        // Keys 1 and 2 are the JPEG and the BMP from storeThree. The stored extension is appended
        // unless the typed name already ends in it in any letter case, so tooth.jpg for the BMP
        // becomes tooth.jpg.bmp.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("bmp to tooth") << 2 << "tooth"
                                      << "tooth.bmp";
        QTest::newRow("bmp to tooth.jpg") << 2 << "tooth.jpg"
                                          << "tooth.jpg.bmp";
        QTest::newRow("jpg to photo") << 1 << "photo"
                                      << "photo.jpg";
        QTest::newRow("bmp to tooth.bmp") << 2 << "tooth.bmp"
                                          << "tooth.bmp";
        QTest::newRow("bmp to tooth.BMP") << 2 << "tooth.BMP"
                                          << "tooth.BMP";
        QTest::newRow("jpg to x.jpg") << 1 << "x.jpg"
                                      << "x.jpg";
        QTest::newRow("jpg to x.Jpg") << 1 << "x.Jpg"
                                      << "x.Jpg";
        QTest::newRow("jpg to x.bmp") << 1 << "x.bmp"
                                      << "x.bmp.jpg";
    }
    void exportWritesStoredFormat()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        storeThree();
        QTemporaryDir target;
        m_dialogs.files = {target.filePath(typed)};
        // After the export the dataset must be unfiltered again, with all three rows, and ordered
        // by date.
        m_records->ExportSelectedImage({key});
        QVERIFY(m_boxes->shown.isEmpty());
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{written});
        QFile f(target.filePath(written));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(written));
        const QByteArray out = f.readAll();
        const QByteArray stored =
            m_dm->GetScular("select FBigImage from t_tooth where FInterID=?", {key}).toByteArray();
        if (written.endsWith(".bmp")) {
            QCOMPARE(codec::decodeBmp(out), codec::decodeBmp(stored));
            // Offset 28 of a BMP holds the bits per pixel: 0x18 is 24.
            QCOMPARE(out.mid(28, 2), QByteArray("\x18\x00", 2)); // 24 bits per pixel
        } else {
            QCOMPARE(out, stored);
        }
        QVERIFY(!m_images->isFiltered());
        QCOMPARE(m_images->recordCount(), 3);
        QVERIFY(m_records->orderedByDate());
    }

    // Export and memo want exactly one picture.
    void oneSelectedOnly_data()
    {
        QTest::addColumn<bool>("memo");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("export none") << false << QList<int>{} << "必须选择 1 个要导出的影像！";
        QTest::newRow("export two")
            << false << QList<int>{1, 2} << "选择要导出的影像不能多于 1 个 ！";
        QTest::newRow("memo none") << true << QList<int>{} << "请选择 1 个影像进行备注！";
        QTest::newRow("memo two") << true << QList<int>{1, 2} << "所选的影像不能多于 1 个！";
    }
    void oneSelectedOnly()
    {
        QFETCH(bool, memo);
        QFETCH(QList<int>, selected);
        QFETCH(QString, message);
        storeThree();
        m_dialogs.files = {m_dir.filePath("x")};
        m_dialogs.memoAnswer = "changed";
        if (memo)
            QVERIFY(!m_records->EditSelectedImageMemo(selected));
        else
            m_records->ExportSelectedImage(selected);
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Info);
        QVERIFY(m_dialogs.filters.isEmpty());
        QCOMPARE(rows("FMemo is not null"), 0);
        QVERIFY(!m_records->orderedByDate());
    }

    // Storing the memo must leave the picture bytes alone; on the cancelled second edit the dialog
    // is shown the memo saved first.
    void memoStoredOnConfirm()
    {
        storeThree();
        const QByteArray big =
            m_dm->GetScular("select FBigImage from t_tooth where FInterID=2").toByteArray();
        m_dialogs.memoAnswer = QStringLiteral("左下第一磨牙");
        QVERIFY(m_records->EditSelectedImageMemo({2}));
        QCOMPARE(m_dm->GetScular("select FMemo from t_tooth where FInterID=2").toString(),
                 QStringLiteral("左下第一磨牙"));
        QCOMPARE(m_dm->GetScular("select FBigImage from t_tooth where FInterID=2").toByteArray(),
                 big);
        QVERIFY(!m_images->isFiltered());

        m_dialogs.memoAnswer = QString(); // cancelled: nothing changes
        QVERIFY(!m_records->EditSelectedImageMemo({2}));
        QCOMPARE(m_dialogs.shownMemo, QStringLiteral("左下第一磨牙"));
        QCOMPARE(m_dm->GetScular("select FMemo from t_tooth where FInterID=2").toString(),
                 QStringLiteral("左下第一磨牙"));
    }

    // A memo the column cannot take fails, and leaves the dataset as usable as before: all
    // rows listed, none in edit, nothing pending.
    void memoTooLongLeavesDatasetUsable()
    {
        // The 2001-character memo must make the update throw DbError. Afterwards the dataset is
        // back in browse state with three rows and no changes, and a memo that fits then stores
        // normally.
        storeThree();
        m_dialogs.memoAnswer = QString(2001, QLatin1Char('x'));
        QVERIFY_THROWS_EXCEPTION(DbError, m_records->EditSelectedImageMemo({2}));
        QVERIFY(!m_images->isFiltered());
        QCOMPARE(m_images->state(), ClientDataSet::State::Browse);
        QCOMPARE(m_images->recordCount(), 3);
        QCOMPARE(m_images->changeCount(), 0);
        QVERIFY(m_dm->GetScular("select FMemo from t_tooth where FInterID=2").isNull());
        m_dialogs.memoAnswer = QStringLiteral("fits");
        QVERIFY(m_records->EditSelectedImageMemo({2}));
        QCOMPARE(m_dm->GetScular("select FMemo from t_tooth where FInterID=2").toString(),
                 QStringLiteral("fits"));
    }

    // Key 99 is not among the listed rows, so export reports it not found and restores the
    // unfiltered listing.
    void notFoundWhenNotListed()
    {
        storeThree();
        m_records->ExportSelectedImage({99});
        QCOMPARE(m_boxes->texts(), QStringList{"找不到指定的影像！"});
        QVERIFY(!m_images->isFiltered());
    }

    void deleteSelected_data()
    {
        // Yes deletes keys 1 and 3 and leaves 1 row; No leaves all 3. The call returns true only
        // for Yes, after a ConfirmWarning box that counts 2 pictures.
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << QMessageBox::Yes << 1;
        QTest::newRow("no") << QMessageBox::No << 3;
    }
    void deleteSelected()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, left);
        storeThree();
        m_boxes->answers = {answer};
        QCOMPARE(m_records->DeleteSelectedImages({1, 3}), answer == QMessageBox::Yes);
        QCOMPARE(m_boxes->texts(), QStringList{"确认要删除所选的 2 个影像文件吗？"});
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::ConfirmWarning);
        QCOMPARE(rows(), left);
    }

    void deleteNoneSelected()
    {
        storeThree();
        QVERIFY(!m_records->DeleteSelectedImages({}));
        QCOMPARE(m_boxes->texts(), QStringList{"请选择要删除的影像文件！"});
        QCOMPARE(rows(), 3);
    }

    // English asks and deletes all three. Language 0 asks nothing and deletes the two shown keys,
    // leaving 1. An empty grid still asks in Chinese, deletes nothing and returns true.
    void deleteAllShown_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("left");
        QTest::newRow("English") << 2 << QList<int>{1, 2, 3}
                                 << QStringList{"Do you want to delete all images displayed on "
                                                "screen？"}
                                 << 0;
        QTest::newRow("no language: no question") << 0 << QList<int>{1, 2} << QStringList{} << 1;
        QTest::newRow("empty grid")
            << 1 << QList<int>{} << QStringList{"确实要删除当前显示的所有影像文件吗？"} << 3;
    }
    void deleteAllShown()
    {
        QFETCH(int, language);
        QFETCH(QList<int>, shown);
        QFETCH(QStringList, asked);
        QFETCH(int, left);
        storeThree();
        setLanguage(language);
        m_boxes->answers = {QMessageBox::Yes};
        QVERIFY(m_records->DeleteAllShownImages(shown));
        QCOMPARE(m_boxes->texts(), asked);
        QCOMPARE(rows(), left);
    }

    // Assigning tooth 36 also sets position 3 on all three rows. An empty selection returns false
    // without asking, and answering No keeps the earlier tooth.
    void assignToTooth()
    {
        storeThree();
        m_boxes->answers = {QMessageBox::Yes};
        QVERIFY(m_records->AssignSelectedToTooth({1, 2, 3}, 36));
        QCOMPARE(m_boxes->texts(), QStringList{"确定所选择的 3 个图像属于：第 36 颗牙齿吗？"});
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::ConfirmQuestion);
        QCOMPARE(rows("FPositionIndex=3 and FToothIndex=36"), 3);

        m_boxes->shown.clear();
        QVERIFY(!m_records->AssignSelectedToTooth({}, 11)); // nothing selected: not even asked
        QVERIFY(m_boxes->shown.isEmpty());
        m_boxes->answers = {QMessageBox::No};
        QVERIFY(!m_records->AssignSelectedToTooth({1}, 11));
        QCOMPARE(rows("FToothIndex=36"), 3);
    }

    // The archive's listings, values bound: by patient, position or tooth, newest first.
    void listPictures_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("tooth");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("all") << 1 << 0 << 0 << QList<int>{4, 3, 2, 1};
        QTest::newRow("unassigned") << 1 << 5 << 0 << QList<int>{4, 1};
        QTest::newRow("quadrant") << 1 << 3 << 0 << QList<int>{3, 2};
        QTest::newRow("tooth") << 1 << 0 << 36 << QList<int>{2};
        QTest::newRow("position before tooth") << 1 << 5 << 36 << QList<int>{4, 1};
        QTest::newRow("tooth without pictures") << 1 << 0 << 11 << QList<int>{};
        QTest::newRow("another patient") << 2 << 0 << 0 << QList<int>{5};
        QTest::newRow("no such patient") << 99 << 0 << 0 << QList<int>{};
    }
    void listPictures()
    {
        QFETCH(int, patient);
        QFETCH(int, position);
        QFETCH(int, tooth);
        QFETCH(QList<int>, keys);
        storeThree();
        PictureRecords::SetImageTooth(*m_dm, 2, 36);
        PictureRecords::SetImageTooth(*m_dm, 3, 37);
        const QImage img = pattern(32, 24);
        m_records->storeNewPicture(1, codec::encodeJpeg(img, 90), ".jpg", MakeThumbnail(img));
        m_records->storeNewPicture(2, codec::encodeJpeg(img, 90), ".jpg", MakeThumbnail(img));
        m_records->listPictures(patient, position, tooth);
        QList<int> listed;
        for (int r = 0; r < m_images->recordCount(); ++r)
            listed << m_images->value(r, m_images->fieldIndex("FInterID")).toInt();
        QCOMPARE(listed, keys);
    }

    // A thumbnail is judged by its first and last bytes: read, or in the database without
    // carrying it; both ways alike.
    void thumbnailsJudged_data()
    {
        QTest::addColumn<QByteArray>("thumbnail");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("showable");
        const QByteArray jpeg = MakeThumbnail(pattern(64, 48));
        QByteArray endInside = jpeg;
        endInside.insert(endInside.size() / 2, QByteArray("\xFF\xD9", 2));
        endInside.chop(2);
        QImage bmp(8, 8, QImage::Format_RGB888);
        bmp.fill(Qt::green);
        QTest::newRow("jpeg") << jpeg << ".jpg" << 1;
        QTest::newRow("jpeg, extension in capitals") << jpeg << " .JPG " << 1;
        QTest::newRow("jpeg cut short") << jpeg.left(jpeg.size() - 1) << ".jpg" << 0;
        QTest::newRow("end marker only inside") << endInside << ".jpg" << 0;
        QTest::newRow("no start marker") << jpeg.mid(1) << ".jpg" << 0;
        QTest::newRow("too short") << QByteArray("\xFF\xD8\xD9", 3) << ".jpg" << 0;
        QTest::newRow("bitmap") << codec::encodeBmp(bmp) << ".bmp" << 1;
        QTest::newRow("jpeg bytes called bitmap") << jpeg << ".bmp" << 0;
        QTest::newRow("bitmap called jpeg") << codec::encodeBmp(bmp) << ".jpg" << 0;
        QTest::newRow("other kind") << jpeg << ".png" << 0;
        QTest::newRow("empty") << QByteArray() << ".jpg" << 1;
    }
    void thumbnailsJudged()
    {
        QFETCH(QByteArray, thumbnail);
        QFETCH(QString, ext);
        QFETCH(int, showable);
        QVERIFY(m_dm->ExcSQL("insert into t_tooth (FInterID, FPatientID, FSmallImage, "
                             "FSmallFileExt) values (1, 1, ?, ?)",
                             {thumbnail, ext}));
        // The in-memory judgement and the database query must agree. Key 1 is listed as unshowable
        // exactly when the bytes fail, and patient 2 has no rows at all.
        QCOMPARE(PictureRecords::thumbnailShowable(thumbnail, ext), bool(showable));
        QCOMPARE(m_records->unshowableThumbnails(1), showable ? QList<int>{} : QList<int>{1});
        QVERIFY(m_records->unshowableThumbnails(2).isEmpty());
    }

    // The marks: each tooth with pictures once, unassigned pictures (no tooth) none.
    void teethWithPictures()
    {
        // The marks use their own dataset and provider. Unassigned pictures give no teeth; two
        // pictures on tooth 16 give 16 once. The list is sorted because its order is not part of
        // the check.
        storeThree();
        ClientDataSet marks;
        DataSetProvider provider{*dmData};
        marks.setProvider(&provider);
        QVERIFY(m_records->teethWithPictures(marks, 1).isEmpty());
        PictureRecords::SetImageTooth(*m_dm, 1, 16);
        PictureRecords::SetImageTooth(*m_dm, 2, 16);
        PictureRecords::SetImageTooth(*m_dm, 3, 41);
        QList<int> teeth = m_records->teethWithPictures(marks, 1);
        std::sort(teeth.begin(), teeth.end());
        QCOMPARE(teeth, (QList<int>{16, 41}));
        QVERIFY(m_records->teethWithPictures(marks, 2).isEmpty());
    }

    // A patient with no row gives an empty name.
    void patientName()
    {
        m_dm->ExcSQL("insert into t_patient (FInterID, FName) values (7, ?)", {"王五"});
        QCOMPARE(m_records->patientName(7), QStringLiteral("王五"));
        QCOMPARE(m_records->patientName(8), QString());
    }

    // The records work on the data module they are given, whichever is the program's.
    void usesTheDataModuleGiven()
    {
        // The global dmData points at the program's module while the records are built on other.
        // Key 1 comes from other's fresh counter, the name 赵六 is found only there, and the
        // program's t_tooth stays empty.
        QTemporaryDir otherDir;
        TdmData other(freshDatabase(otherDir));
        dmData = m_dm.get();
        other.ExcSQL("insert into t_patient (FInterID, FName) values (3, ?)", {"赵六"});
        ClientDataSet images;
        DataSetProvider provider{*dmData};
        PictureRecords::configureProvider(provider);
        images.setProvider(&provider);
        PictureRecords records(other, images, m_dialogs);
        const QImage img = pattern(32, 24);
        QCOMPARE(records.storeNewPicture(3, codec::encodeJpeg(img, 90), ".jpg", MakeThumbnail(img)),
                 1);
        records.listPictures(3, 0, 0);
        QCOMPARE(images.recordCount(), 1);
        QCOMPARE(records.patientName(3), QStringLiteral("赵六"));
        QCOMPARE(rows(), 0); // nothing went to the program's database
        QCOMPARE(m_records->patientName(3), QString());
    }

    void fileDialogFilters()
    {
        // Pipe-separated label and pattern pairs become Qt filters joined by ;;. Each pattern
        // gains its lower- and upper-case forms after the one typed, and *.jpg also gains *.jpeg.
        // A label without brackets gets its patterns appended in parentheses, and an empty filter
        // stays empty.
        QCOMPARE(
            fileDialogFilter("jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp|全部文件|*.*"),
            QString("jpg 图片文件(*.jpg *.JPG *.jpeg *.JPEG);;bmp 图片文件(*.bmp *.BMP);;全部文件 "
                    "(*.*)"));
        // A camera's upper-case file matches what the user picks.
        QCOMPARE(fileDialogFilter("TIFF|*.Tif *.tiff"),
                 QString("TIFF (*.Tif *.tif *.TIF *.tiff *.TIFF)"));
        QCOMPARE(fileDialogFilter(QString()), QString());
    }
};

QTEST_MAIN(TestPictureRecords)
#include "tst_picturerecords.moc"
