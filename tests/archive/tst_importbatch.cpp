#include "appstate.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "exifjpeg.h"
#include "imagecodec.h"
#include "importbatch.h"
#include "pictureorientation.h"
#include "picturerecords.h"
#include "takepicture.h"
#include "testutils.h"
#include "thumbnail.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <turbojpeg.h>

using namespace exifjpeg;

namespace {

// A phone camera's 12 megapixels: both sides on the JPEG block grid.
constexpr int kCameraWidth = 4032;
constexpr int kCameraHeight = 3024;

const QByteArray& cameraJpeg()
{
    static const QByteArray jpeg = codec::encodeJpeg(quadrants(kCameraWidth, kCameraHeight), 92);
    return jpeg;
}

// Another picture each call: a comment segment makes the bytes differ.
QByteArray distinctJpeg(const QByteArray& jpeg, int n)
{
    const QByteArray note = "picture " + QByteArray::number(n);
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char((note.size() + 2) >> 8)).append(char((note.size() + 2) & 0xFF));
    return jpeg.left(2) + segment + note + jpeg.mid(2);
}

QByteArray written(const QImage& img, const char* format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, format))
        qFatal("cannot write %s", format);
    return out;
}

// A CMYK JPEG as Adobe's programs write it: inverted inks.
QByteArray cmykJpeg(int w, int h, QColor colour)
{
    const int c = 255 - colour.red(), m = 255 - colour.green(), y = 255 - colour.blue();
    const int k = 0;
    QByteArray inks;
    for (int i = 0; i < w * h; ++i)
        inks.append(char(255 - c))
            .append(char(255 - m))
            .append(char(255 - y))
            .append(char(255 - k));
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, reinterpret_cast<const unsigned char*>(inks.constData()), w, w * 4, h,
                    TJPF_CMYK, &out, &size, TJSAMP_444, 95, 0) != 0)
        qFatal("cannot write a CMYK JPEG");
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

class Dialogs : public PictureDialogs
{
public:
    QString openPictureFile(const QString&) override { return {}; }
    QStringList openPictureFiles(const QString& filter) override
    {
        filters << filter;
        return files;
    }
    QString savePictureFile(const QString&) override { return {}; }
    bool editMemo(ClientDataSet&, QString&) override { return false; }
    QStringList files;
    QStringList filters;
};

} // namespace

class TestImportBatch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_files; // each test's own
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    Dialogs m_dialogs;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_files->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    int rows(const QString& where = "1=1")
    {
        return m_dm->GetScular("select count(*) from t_tooth where " + where).toInt();
    }
    int counter()
    {
        return m_dm->GetScular("select FMaxID from t_maxID where FKey='ToothID'").toInt();
    }
    QByteArray stored(int key)
    {
        return m_dm->GetScular("select FBigImage from t_tooth where FInterID=?", {key})
            .toByteArray();
    }
    void setLanguage(int index)
    {
        m_dm->ExcSQL("update t_sys set FValue=? where FKey='language'", {QString::number(index)});
        m_dm->GetLanguage();
    }
    void dropOn(QWidget* target, const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        m_dm->ExcSQL("insert into t_patient (FInterID, FName) values (1, ?)", {"王五"});
        m_dialogs = Dialogs();
        m_files = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_dm.reset();
        m_boxes.reset();
        m_files.reset();
        CurrentPatientID = -1;
    }

    // Every way a camera can hold the picture is stored upright: for a JPEG by turning its
    // coefficients, so the stored picture decodes to the very pixels of the upright original
    // (no re-encoding), its tag saying no more turn is due.
    void camerasOrientationsStoredUpright_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }
    void camerasOrientationsStoredUpright()
    {
        QFETCH(int, orientation);
        const QString path =
            writeFile("DCIM/IMG_0001.JPG", storedTurned(cameraJpeg(), orientation));
        ImportBatch batch(*m_dm, 1);
        batch.run({path});
        QCOMPARE(batch.storedCount(), 1);
        const QByteArray big = stored(batch.outcomes().first().key);
        QCOMPARE(codec::exifOrientation(big), 1);
        QCOMPARE(codec::decodeJpeg(big), codec::decodeJpeg(cameraJpeg()));
    }

    // The other formats come in as quality-90 JPEGs with the colours they show; a CMYK JPEG
    // becomes a colour JPEG too, and a 16-bit PNG keeps its colour.
    void formatsConverted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QSize>("size");
        const QColor teal(20, 140, 150);
        QImage plain(640, 480, QImage::Format_RGB888);
        plain.fill(teal);
        QImage deep(640, 480, QImage::Format_RGBA64);
        deep.fill(teal);
        QTest::newRow("TIFF") << "scan.TIF" << written(plain, "TIFF") << teal << QSize(640, 480);
        QTest::newRow("16-bit PNG")
            << "xray.png" << written(deep, "PNG") << teal << QSize(640, 480);
        QTest::newRow("WebP") << "phone.webp" << written(plain, "WEBP") << teal << QSize(640, 480);
        QTest::newRow("CMYK JPEG")
            << "print.jpg" << cmykJpeg(320, 240, teal) << teal << QSize(320, 240);
        // A TIFF that says it is turned comes in upright too.
        QImage tall(480, 640, QImage::Format_RGB888);
        tall.fill(teal);
        QTest::newRow("JPEG named .jpeg")
            << "a.JPEG" << codec::encodeJpeg(tall, 90) << teal << QSize(480, 640);
    }
    void formatsConverted()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, colour);
        QFETCH(QSize, size);
        if (name.endsWith(".png"))
            QCOMPARE(QImage::fromData(bytes).depth(), 64); // really 16 bits a channel
        if (name.endsWith(".jpg"))
            QVERIFY(codec::jpegIsCmyk(bytes));
        ImportBatch batch(*m_dm, 1);
        batch.run({writeFile(name, bytes)});
        QCOMPARE(batch.storedCount(), 1);
        const QByteArray big = stored(batch.outcomes().first().key);
        QVERIFY(!codec::jpegIsCmyk(big));
        const QImage picture = codec::decodeJpeg(big);
        QCOMPARE(picture.size(), size);
        const QColor centre = picture.pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(qAbs(centre.red() - colour.red()) <= 4 &&
                     qAbs(centre.green() - colour.green()) <= 4 &&
                     qAbs(centre.blue() - colour.blue()) <= 4,
                 qPrintable(centre.name()));
        if (name == "a.JPEG")
            QCOMPARE(big, bytes); // a JPEG by any name is kept as it is
    }

    // Refused files, each with its reason; nothing is stored for them and the counter stays.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "empty.jpg" << QByteArray()
                               << "archive.picturerecords.reason.empty";
        QTest::newRow("truncated") << "cut.jpg" << cameraJpeg().left(cameraJpeg().size() / 2)
                                   << "archive.picturerecords.reason.truncated";
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("dear colleague")
                                       << "archive.picturerecords.reason.notAPicture";
        QTest::newRow("HEIC nobody reads here") << "IMG_0002.HEIC"
                                                << QByteArray("\0\0\0\x18"
                                                              "ftypheic\0\0\0\0mif1heic",
                                                              24)
                                                << "archive.picturerecords.reason.unknownFormat";
        QTest::newRow("file too large")
            << "huge.jpg" << QByteArray() << "archive.picturerecords.reason.fileTooLarge";
        QTest::newRow("missing") << "gone.jpg" << QByteArray()
                                 << "archive.picturerecords.reason.cannotOpen";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString path = m_files->filePath(name);
        if (reason.endsWith("fileTooLarge")) {
            QFile f(path); // sparse: nothing is written
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(codec::kMaxFileBytes + 1));
        } else if (!reason.endsWith("cannotOpen")) {
            path = writeFile(name, bytes);
        }
        ImportBatch batch(*m_dm, 1);
        batch.run({path});
        QCOMPARE(batch.outcomes().size(), 1);
        QCOMPARE(batch.outcomes().first().kind, ImportOutcome::Refused);
        QCOMPARE(QString(batch.outcomes().first().reason), reason);
        QCOMPARE(rows(), 0);
        QCOMPARE(counter(), 1);
    }

    // One message for the whole batch, a line for every file not stored, in either language.
    void summaryLines_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Chinese") << 1
                                 << QStringList{"已保存 2 个文件，共 5 个。",
                                                "%1/b.jpg：文件是空的",
                                                "%1/c.jpg：文件不完整（被截断）",
                                                "%1/d.jpg：该病人已有此影像"};
        QTest::newRow("English") << 2
                                 << QStringList{"2 of 5 files stored.",
                                                "%1/b.jpg: the file is empty",
                                                "%1/c.jpg: the file is truncated",
                                                "%1/d.jpg: already stored for this patient"};
    }
    void summaryLines()
    {
        QFETCH(int, lang);
        QFETCH(QStringList, lines);
        const QStringList files{writeFile("a.jpg", distinctJpeg(cameraJpeg(), 1)),
                                writeFile("b.jpg", {}), writeFile("c.jpg", cameraJpeg().left(5000)),
                                writeFile("d.jpg", distinctJpeg(cameraJpeg(), 1)),
                                writeFile("e.jpg", distinctJpeg(cameraJpeg(), 2))};
        ImportBatch batch(*m_dm, 1);
        batch.run(files);
        for (QString& line : lines)
            line.replace("%1", QDir::toNativeSeparators(m_files->path()));
        QCOMPARE(batch.summary(lang).split('\n'), lines);
        QCOMPARE(rows(), 2);
        // The rows are written in the order of the files.
        QCOMPARE(batch.outcomes()[0].key, 1);
        QCOMPARE(batch.outcomes()[4].key, 2);
        QCOMPARE(batch.summary(3), QString());
    }

    // The same bytes are stored once per patient, whatever their file is called and whether
    // they came before or within the batch; another patient may have them too.
    void duplicatesPerPatient()
    {
        const QByteArray photo = distinctJpeg(cameraJpeg(), 7);
        ImportBatch first(*m_dm, 1);
        first.run({writeFile("one.jpg", photo)});
        QCOMPARE(first.storedCount(), 1);

        ImportBatch again(*m_dm, 1);
        again.run(
            {writeFile("copy of one.JPG", photo), writeFile("turned.jpg", storedTurned(photo, 1))});
        QCOMPARE(again.outcomes()[0].kind, ImportOutcome::Duplicate);
        QCOMPARE(again.outcomes()[0].key, first.outcomes()[0].key);
        QCOMPARE(again.outcomes()[1].kind, ImportOutcome::Stored); // other bytes: a tag more

        ImportBatch twice(*m_dm, 2);
        twice.run({m_files->filePath("one.jpg"), m_files->filePath("copy of one.JPG")});
        QCOMPARE(twice.outcomes()[0].kind, ImportOutcome::Stored);
        QCOMPARE(twice.outcomes()[1].kind, ImportOutcome::Duplicate);
        QCOMPARE(rows("FPatientID=1"), 2);
        QCOMPARE(rows("FPatientID=2"), 1);

        // The single-file import says so too, and stores nothing.
        PictureDataSet pictures(*m_dm);
        PictureRecords records(*m_dm, pictures.images, m_dialogs);
        setLanguage(2);
        QCOMPARE(records.importFile(1, m_files->filePath("one.jpg")),
                 PictureRecords::ImportResult::Duplicate);
        QVERIFY(m_boxes->texts().last().startsWith("This picture is already stored"));
        QCOMPARE(rows("FPatientID=1"), 2);
    }

    // A copy further down the batch than the writer's queue reaches is found in the database,
    // though the rows are written on another connection and this one has a read open from
    // before the batch, as the archive window leaves it.
    void duplicateOfAnEarlierFileCommittedMeanwhile()
    {
        const QByteArray photo = distinctJpeg(cameraJpeg(), 7);
        QStringList files{writeFile("one.jpg", photo)};
        for (int i = 0; i < 3; ++i)
            files << writeFile(QString("other%1.jpg").arg(i), distinctJpeg(cameraJpeg(), i));
        files << writeFile("copy of one.jpg", photo);
        QCOMPARE(rows(), 0);
        ImportBatch batch(*m_dm, 1);
        batch.run(files);
        QCOMPARE(batch.outcomes().last().kind, ImportOutcome::Duplicate);
        QCOMPARE(batch.outcomes().last().key, batch.outcomes().first().key);
        QCOMPARE(rows(), 4);
    }

    // Cancel keeps what is stored and stops: the rest is not read, the counter says so.
    void cancelInTheMiddle()
    {
        QStringList files;
        for (int i = 0; i < 6; ++i)
            files << writeFile(QString("p%1.jpg").arg(i), distinctJpeg(cameraJpeg(), i));
        QList<int> asked;
        ImportBatch batch(*m_dm, 1);
        batch.run(files, [&](int done, int total) {
            asked << done;
            return !(done == 3 && total == 6);
        });
        QVERIFY(batch.cancelled());
        QCOMPARE(asked, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(batch.storedCount(), 3);
        QCOMPARE(rows(), 3);
        QCOMPARE(counter(), 4);
        setLanguage(2);
        QCOMPARE(batch.summary(2), QString("3 of 6 files stored.\nImport cancelled; 3 files were "
                                           "not imported."));
    }

    // The rows are written on a connection and thread of their own: while the first write
    // waits for a lock on the counter, this thread goes on to the next files. A cancel then
    // keeps exactly the files already handed to the writer, and nothing after them.
    void writesLeaveTheInterfaceFree_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("expected");
        QTest::newRow("cancel while writes wait") << true << 2;
        QTest::newRow("to the end") << false << 5;
    }
    void writesLeaveTheInterfaceFree()
    {
        QFETCH(bool, cancel);
        QFETCH(int, expected);
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files << writeFile(QString("p%1.jpg").arg(i), distinctJpeg(cameraJpeg(), i));
        CounterHold counterHold(m_dm->location());
        QList<bool> lockedWhenAsked;
        ImportBatch batch(*m_dm, 1);
        batch.run(files, [&](int done, int) {
            if (done > 2)
                return true;
            lockedWhenAsked << counterHold.held();
            if (done < 2)
                return true;
            counterHold.release();
            return !cancel;
        });
        QCOMPARE(lockedWhenAsked, (QList<bool>{true, true, true}));
        QCOMPARE(batch.cancelled(), cancel);
        QCOMPARE(batch.outcomes().size(), expected);
        QCOMPARE(batch.storedCount(), expected);
        for (int i = 0; i < expected; ++i)
            QCOMPARE(batch.outcomes()[i].key, i + 1);
        QCOMPARE(rows(), expected);
        QCOMPARE(counter(), expected + 1);
    }

    // A write the database refuses is told with the engine's words, leaves nothing behind and
    // does not stop the files after it.
    void storeFailureTold()
    {
        QVERIFY(m_dm->ExcSQL("create exception e_no_room 'no room for pictures today'"));
        QVERIFY(m_dm->ExcSQL("create trigger t_tooth_no_room for t_tooth before insert as begin "
                             "if (new.FPatientID = 1) then exception e_no_room; end"));
        ImportBatch batch(*m_dm, 1);
        batch.run({writeFile("a.jpg", distinctJpeg(cameraJpeg(), 1)),
                   writeFile("b.jpg", distinctJpeg(cameraJpeg(), 2))});
        QCOMPARE(batch.outcomes().size(), 2);
        for (const ImportOutcome& o : batch.outcomes()) {
            QCOMPARE(o.kind, ImportOutcome::StoreFailed);
            QVERIFY2(o.detail.contains("no room for pictures today"), qPrintable(o.detail));
        }
        QCOMPARE(rows(), 0);
        QCOMPARE(counter(), 1);
    }

    // A batch for a tooth stores each picture already filed under it: there is no moment at
    // which it lies unassigned.
    void toothBatchFilesInTheInsert()
    {
        ImportBatch batch(*m_dm, 1, 36);
        batch.run({writeFile("a.jpg", distinctJpeg(cameraJpeg(), 1)),
                   writeFile("b.jpg", distinctJpeg(cameraJpeg(), 2))});
        QCOMPARE(batch.storedCount(), 2);
        QCOMPARE(rows("FPositionIndex=3 and FToothIndex=36 and FPatientID=1"), 2);
        QCOMPARE(rows("FPositionIndex=5"), 0);
    }

    // Folders bring their files, below too, by name; a file named twice counts once.
    void collectsFolders()
    {
        const QString b = writeFile("drop/b.jpg", "b");
        const QString a = writeFile("drop/A.jpg", "a");
        const QString c = writeFile("drop/inner/c.png", "c");
        const QString lone = writeFile("lone.bmp", "x");
        QCOMPARE(ImportBatch::collectFiles({m_files->filePath("drop"), lone, a}),
                 (QStringList{a, b, c, lone}));
    }

    // Files dropped on a tooth: the question first, then stored under that tooth; no stores
    // when the answer is no. Dropped on the thumbnails: stored unassigned, listed at once.
    void dropsOnTheArchive_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("expected");
        QTest::newRow("tooth, yes") << "RzPanelChangeColor36" << int(QMessageBox::Yes)
                                    << "FPositionIndex=3 and FToothIndex=36" << 3;
        QTest::newRow("tooth, no") << "RzPanelChangeColor36" << int(QMessageBox::No) << "1=1" << 0;
        QTest::newRow("thumbnails") << "ScrollBoxImage" << -1 << "FPositionIndex=5" << 3;
    }
    void dropsOnTheArchive()
    {
        QFETCH(QString, target);
        QFETCH(int, answer);
        QFETCH(QString, where);
        QFETCH(int, expected);
        setLanguage(2);
        CurrentPatientID = 1;
        TfrmTakePicture w(*m_dm, 1, nullptr, &m_dialogs);
        w.resize(1280, 760);
        w.show();
        QWidget* on = target == "ScrollBoxImage" ? w.findChild<QScrollArea*>(target)->viewport()
                                                 : w.findChild<QWidget*>(target);
        QVERIFY(on);
        if (answer >= 0)
            m_boxes->answers << QMessageBox::StandardButton(answer);
        writeFile("drop/1.jpg", distinctJpeg(cameraJpeg(), 1));
        writeFile("drop/2.jpg", distinctJpeg(cameraJpeg(), 2));
        const QString loose = writeFile("loose.jpg", distinctJpeg(cameraJpeg(), 3));
        dropOn(on, {m_files->filePath("drop"), loose});
        if (answer >= 0)
            QTRY_COMPARE(m_boxes->shown.size(), 1);
        if (expected > 0)
            QTRY_COMPARE(w.shownKeys().size(), expected);
        else
            QTest::qWait(200);
        QCOMPARE(rows(where), expected);
        QCOMPARE(rows(), expected);
        if (answer >= 0)
            QCOMPARE(m_boxes->texts().first(),
                     QString("Do you confirm than the 3 image/images selected is/are belong to "
                             "the 36 tooth？"));
        else
            QVERIFY(m_boxes->shown.isEmpty()); // all stored: no summary
    }

    // The import button takes many files at once: they go through the batch, with its progress
    // and its one summary, and the filter lets upper-case names through.
    void importButtonTakesMany()
    {
        setLanguage(2);
        CurrentPatientID = 1;
        TfrmTakePicture w(*m_dm, 1, nullptr, &m_dialogs);
        w.show();
        m_dialogs.files = {writeFile("x.jpg", distinctJpeg(cameraJpeg(), 1)),
                           writeFile("y.jpg", QByteArray())};
        QProgressDialog* seen = nullptr;
        QTimer::singleShot(0, [&] { seen = w.findChild<QProgressDialog*>("importProgress"); });
        QTest::mouseClick(w.findChild<QPushButton*>("btnImport"), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(rows(), 1);
        QCOMPARE(m_boxes->texts(),
                 QStringList{"1 of 2 files stored.\n" +
                             QDir::toNativeSeparators(m_files->filePath("y.jpg")) +
                             ": the file is empty"});
        QCOMPARE(w.shownKeys(), QList<int>{1});
    }
};

QTEST_MAIN(TestImportBatch)
#include "tst_importbatch.moc"
