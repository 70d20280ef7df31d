/*
 * Tests the picture export side of the archive, which goes from database rows to files. The
 * helpers in the anonymous namespace draw a test picture, run external command-line tools and
 * compare pixels. The slots cover the SNOMED CT tooth table, stable DICOM UIDs and one DICOM file
 * per picture, checked with the dcmtk tools. They also cover reading the patient and pictures back
 * from the database, plain file export with cleaned-up names, and the PDF report, checked with the
 * poppler tools. initTestCase builds one database in the temporary folder that every slot shares,
 * so the rows one slot inserts stay visible to the later ones.
 */
#include "dicomexport.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "pictureexport.h"
#include "picturereport.h"
#include "testutils.h"
#include "toothcodes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

// Left half reddish, right half blue, a white centre box and a black diagonal, so both colour and
// sharp edges survive into the encoders. For an odd width such as 321 the blue half starts at
// column 160 and is 161 wide, because w - w / 2 takes the leftover column.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.fillRect(0, 0, w, h, QColor(200, 60, 40));
    p.fillRect(w / 2, 0, w - w / 2, h, QColor(30, 90, 200));
    p.fillRect(w / 4, h / 4, w / 2, h / 2, Qt::white);
    p.setPen(Qt::black);
    p.drawLine(0, 0, w, h);
    return img;
}

// Runs a tool; its standard output (and error output, merged).
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    // Merging the channels means a check such as "no Error in the report" sees what the tool wrote
    // to either stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // stops the whole run here rather than failing one check.
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

// SNOMED CT identifiers end in a Verhoeff check digit.
bool verhoeffValid(const QString& digits)
{
    // The running value c starts at 0 and takes the digits from the rightmost one. Digit i from
    // the right is first permuted by row i % 8 of p, then combined with c through d. The string is
    // valid only when c ends at 0.
    static const int d[10][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 6, 7, 8, 9, 5},
                                  {2, 3, 4, 0, 1, 7, 8, 9, 5, 6}, {3, 4, 0, 1, 2, 8, 9, 5, 6, 7},
                                  {4, 0, 1, 2, 3, 9, 5, 6, 7, 8}, {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
                                  {6, 5, 9, 8, 7, 1, 0, 4, 3, 2}, {7, 6, 5, 9, 8, 2, 1, 0, 4, 3},
                                  {8, 7, 6, 5, 9, 3, 2, 1, 0, 4}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    static const int p[8][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 7, 6, 2, 8, 3, 0, 9, 4},
                                 {5, 8, 0, 3, 7, 9, 6, 1, 4, 2}, {8, 9, 1, 6, 0, 4, 3, 5, 2, 7},
                                 {9, 4, 5, 3, 1, 2, 6, 8, 7, 0}, {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
                                 {2, 7, 9, 3, 8, 0, 6, 4, 1, 5}, {7, 0, 4, 6, 9, 1, 3, 2, 5, 8}};
    int c = 0;
    for (int i = 0; i < digits.size(); ++i)
        c = d[c][p[i % 8][digits[digits.size() - 1 - i].digitValue()]];
    return c == 0;
}

// QImage picks the reader from the file's contents; converting to RGB888 gives the three bytes per
// pixel that maxDifference expects.
QImage readPnm(const QString& path)
{
    QImage img(path);
    return img.convertToFormat(QImage::Format_RGB888);
}

// The largest difference of one channel between two pictures of the same size.
int maxDifference(const QImage& a, const QImage& b)
{
    // Both pictures must be RGB888 and the same size, which the callers check first with QCOMPARE
    // on size. Each row reads only width * 3 bytes, so the padding that aligns RGB888 scanlines is
    // never compared; at width 321 a row holds 963 bytes of pixels in a 964-byte line.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            worst = qMax(worst, qAbs(int(pa[x]) - int(pb[x])));
    }
    return worst;
}

} // namespace

// The temporary folder, the presenter and the data module live for the whole run, not per slot, so
// the database rows and folders accumulate from slot to slot.
class TestPictureExport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;

    // mkpath creates missing parents and succeeds when the folder already exists, so calling it
    // twice for one name is harmless.
    QString folder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // The date is fixed at 14 March 2026. The expected file names (_20260314_) and the DICOM
    // content date DA [20260314] below depend on it.
    ExportPicture picture(int key, int position, int tooth, const QByteArray& bytes,
                          const QString& ext, const QString& memo = QString())
    {
        ExportPicture p;
        p.key = key;
        p.position = position;
        p.tooth = tooth;
        p.date = QDate(2026, 3, 14);
        p.bytes = bytes;
        p.ext = ext;
        p.memo = memo;
        return p;
    }
    // Patient id 7 is the one the DICOM test passes to studyUid. The name and sex appear verbatim
    // in the dcmdump checks.
    ExportPatient patient()
    {
        ExportPatient p;
        p.id = 7;
        p.name = QStringLiteral("王 小明");
        p.sex = QStringLiteral("F");
        p.birthday = QDate(1980, 5, 17);
        return p;
    }

private slots:
    void initTestCase()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
    }
    void cleanupTestCase() { m_dm.reset(); }

    // The tooth table: all 32 permanent teeth, each a well-formed SNOMED CT concept.
    void toothTableCoversThePermanentDentition()
    {
        // Collecting the teeth and codes into sets lets the two size checks below catch duplicates
        // as well as gaps.
        QSet<int> teeth;
        QSet<QString> codes;
        for (auto* t = toothConceptsBegin(); t != toothConceptsEnd(); ++t) {
            teeth << t->fdi;
            const QString code = QString::fromLatin1(t->code);
            codes << code;
            QVERIFY2(verhoeffValid(code), t->code);
            // The two digits just before the check digit are the SNOMED CT partition; 00 marks a
            // concept. For "245575001" the size is 9, so mid(6, 2) gives "00".
            QCOMPARE(code.mid(code.size() - 3, 2), QStringLiteral("00")); // a concept id
            const QString meaning = QString::fromLatin1(t->meaning);
            // A DICOM code meaning is an LO value, limited to 64 characters.
            QVERIFY(meaning.size() <= 64);
            QVERIFY(meaning.startsWith(QLatin1String("Entire permanent ")));
            // The FDI quadrant is fdi / 10. Quadrants 1 and 2 are upper and 3 and 4 lower, while 1
            // and 4 are the patient's right. For 36 the quadrant is 3, so the meaning must say
            // mandibular and left.
            QVERIFY(meaning.contains(t->fdi / 10 <= 2 ? QLatin1String("maxillary")
                                                      : QLatin1String("mandibular")));
            QVERIFY(meaning.contains(t->fdi / 10 == 1 || t->fdi / 10 == 4
                                         ? QLatin1String(" right ")
                                         : QLatin1String(" left ")));
        }
        QCOMPARE(teeth.size(), 32);
        QCOMPARE(codes.size(), 32);
        for (int q = 1; q <= 4; ++q)
            for (int n = 1; n <= 8; ++n)
                QVERIFY(teeth.contains(q * 10 + n));
        // 19 names no permanent tooth and quadrant 5 is outside the permanent set, so neither may
        // have a concept.
        QVERIFY(!toothConcept(19));
        QVERIFY(!toothConcept(51));
        // The format checks above cannot tell one valid concept from another, so a few teeth are
        // pinned to exact codes.
        const QList<std::pair<int, const char*>> known = {{11, "245575001"},
                                                          {16, "245568002"},
                                                          {18, "245566003"},
                                                          {36, "245604007"},
                                                          {48, "245590002"}};
        for (const auto& [fdi, code] : known)
            QCOMPARE(QByteArray(toothConcept(fdi)->code), QByteArray(code));
    }

    void uidsAreStableAndDistinct()
    {
        // Two exports built from the same text must give the same UIDs; changing the text,
        // patient, day or picture key must give a new one.
        const DicomExport a(QStringLiteral("practice A")), a2(QStringLiteral("practice A")),
            b(QStringLiteral("practice B"));
        const QDate day(2026, 3, 14);
        QCOMPARE(a.studyUid(7, day), a2.studyUid(7, day));
        QCOMPARE(a.instanceUid(12), a2.instanceUid(12));
        const QStringList all = {a.studyUid(7, day),  a.studyUid(7, day.addDays(1)),
                                 a.studyUid(8, day),  b.studyUid(7, day),
                                 a.seriesUid(7, day), a.instanceUid(12),
                                 a.instanceUid(13),   b.instanceUid(12)};
        // The set collapses equal UIDs, so matching sizes means all eight differ, including study
        // against series for the same patient and day.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
        // Under the 2.25 root the rest is a single decimal number with no leading zero, and a
        // DICOM UI value may be at most 64 characters long.
        static const QRegularExpression valid(QStringLiteral("^2\\.25\\.(0|[1-9][0-9]*)$"));
        for (const QString& uid : all) {
            QVERIFY2(uid.size() <= 64, qPrintable(uid));
            QVERIFY2(valid.match(uid).hasMatch(), qPrintable(uid));
        }
        // The database's seed stays the same between reads.
        const QString seed = DicomExport::databaseSeed(*m_dm);
        QVERIFY(!seed.isEmpty());
        QCOMPARE(DicomExport::databaseSeed(*m_dm), seed);
    }

    // One file per case: valid for dciodvfy, the stored JPEG wrapped byte for byte where it
    // can be, the tooth's concept, and the same pixels read back by dcmtk.
    void dicomFilePerCase_data()
    {
        // Baseline JPEG rows expect the stored bytes wrapped under transfer syntax
        // 1.2.840.10008.1.2.4.50, as YBR_FULL_422 or MONOCHROME2 for the grey one. The progressive
        // JPEG and the BMP expect decoded pixels under explicit little endian
        // (1.2.840.10008.1.2.1) as RGB. Tooth 0 rows cover a quadrant-only picture and an
        // unassigned one.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("tooth");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("photometric");
        QTest::newRow("jpeg under tooth 11") << 1 << 11 << "jpg420"
                                             << "1.2.840.10008.1.2.4.50"
                                             << "YBR_FULL_422";
        QTest::newRow("jpeg under tooth 36") << 3 << 36 << "jpg420"
                                             << "1.2.840.10008.1.2.4.50"
                                             << "YBR_FULL_422";
        QTest::newRow("jpeg under tooth 48") << 4 << 48 << "jpg420"
                                             << "1.2.840.10008.1.2.4.50"
                                             << "YBR_FULL_422";
        QTest::newRow("jpeg in a quadrant") << 2 << 0 << "jpg420"
                                            << "1.2.840.10008.1.2.4.50"
                                            << "YBR_FULL_422";
        QTest::newRow("jpeg unassigned") << 5 << 0 << "jpg420"
                                         << "1.2.840.10008.1.2.4.50"
                                         << "YBR_FULL_422";
        QTest::newRow("grey jpeg") << 1 << 16 << "jpggrey"
                                   << "1.2.840.10008.1.2.4.50"
                                   << "MONOCHROME2";
        QTest::newRow("progressive jpeg") << 2 << 26 << "jpgprogressive"
                                          << "1.2.840.10008.1.2.1"
                                          << "RGB";
        QTest::newRow("camera bmp under tooth 18") << 1 << 18 << "bmp"
                                                   << "1.2.840.10008.1.2.1"
                                                   << "RGB";
    }
    void dicomFilePerCase()
    {
        QFETCH(int, position);
        QFETCH(int, tooth);
        QFETCH(QString, kind);
        QFETCH(QString, syntax);
        QFETCH(QString, photometric);
        // The odd width also leaves padded RGB888 scanlines, which maxDifference has to skip.
        const QImage source = pattern(321, 241); // odd sizes on purpose
        QByteArray bytes;
        QString ext = QStringLiteral(".jpg");
        if (kind == QLatin1String("bmp")) {
            bytes = codec::encodeBmp(source);
            ext = QStringLiteral(".bmp");
        } else if (kind == QLatin1String("jpg420")) {
            bytes = codec::encodeJpeg(source, 90);
        } else {
            // The grey and progressive kinds are written with Qt's JPEG writer. The grey row
            // converts to Grayscale8 first, and only the progressive row asks for progressive
            // scans.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.setProgressiveScanWrite(kind == QLatin1String("jpgprogressive"));
            QVERIFY(writer.write(kind == QLatin1String("jpggrey")
                                     ? source.convertToFormat(QImage::Format_Grayscale8)
                                     : source));
        }
        // The memo mixes Latin text, a semicolon and CJK characters; the dump must show it
        // unchanged inside one value.
        const ExportPicture pic =
            picture(41, position, tooth, bytes, ext, QStringLiteral("Riss distal; 裂纹"));
        // The data tag gives each row its own folder, so the back.pnm of one row never stands in
        // for another's.
        const QString out = folder(QStringLiteral("dicom-") + QTest::currentDataTag());
        const DicomExport dicom(QStringLiteral("seed"));
        const QStringList names = dicom.exportAll(out, patient(), {pic});
        QCOMPARE(names.size(), 1);
        const QString file = QDir(out).filePath(names.first());
        // The name ends with the picture's date and its key 41.
        QVERIFY(names.first().endsWith(QLatin1String("_20260314_41.dcm")));

        int code = 0;
        const QString report = run(QStringLiteral("dciodvfy"), {file}, &code);
        // Only the word Error fails the row; warnings in the dciodvfy report are allowed, and its
        // exit code is not checked.
        QVERIFY2(!report.contains(QLatin1String("Error")), qPrintable(report));

        const QString dump =
            run(QStringLiteral("dcmdump"), {QStringLiteral("-M"), QStringLiteral("-Un"), file});
        QVERIFY2(dump.contains(syntax), qPrintable(dump));
        QVERIFY(dump.contains(QStringLiteral("[%1]").arg(photometric)));
        QVERIFY(dump.contains(QLatin1String("(0008,0060) CS [XC]")));
        QVERIFY(dump.contains(QLatin1String("[123851003]")));
        QVERIFY(dump.contains(QStringLiteral("[王 小明]")));
        QVERIFY(dump.contains(QStringLiteral("[Riss distal; 裂纹]")));
        QVERIFY(dump.contains(QLatin1String("(0010,0030) DA [19800517]")));
        QVERIFY(dump.contains(QLatin1String("(0010,0040) CS [F]")));
        QVERIFY(dump.contains(QLatin1String("(0008,0023) DA [20260314]")));
        QVERIFY(dump.contains(dicom.studyUid(7, QDate(2026, 3, 14))));
        // The anatomic structure sequence (0008,2228) must be present exactly when a tooth is set,
        // and then it must carry that tooth's concept code.
        QCOMPARE(dump.contains(QLatin1String("(0008,2228)")), tooth != 0);
        if (tooth != 0)
            QVERIFY(dump.contains(QStringLiteral("[%1]").arg(toothConcept(tooth)->code)));

        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Baseline JPEG rows must contain the stored bytes verbatim. All other rows must not,
        // because their pixels are stored decoded; a BMP's own header alone would keep its bytes
        // from appearing.
        const bool wrapped = syntax.endsWith(QLatin1String(".4.50"));
        QCOMPARE(written.readAll().contains(bytes), wrapped);

        // dcmtk reads back the pixels we stored.
        const QString pnm = QDir(out).filePath(QStringLiteral("back.pnm"));
        // dcmj2pnm must decode the file with exit code 0, and its pixels must equal our own decode
        // exactly, with no tolerance, even for the wrapped JPEG.
        run(QStringLiteral("dcmj2pnm"), {file, pnm}, &code);
        QCOMPARE(code, 0);
        const QImage back = readPnm(pnm);
        // decodeByHint chooses the decoder by the extension, .jpg or .bmp here, matching how the
        // export was fed.
        const QImage ours = codec::decodeByHint(bytes, ext).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(back.size(), ours.size());
        QVERIFY2(maxDifference(back, ours) == 0,
                 qPrintable(QString::number(maxDifference(back, ours))));
    }

    void patientAndPicturesFromTheDatabase()
    {
        // Sex id 2 must read back as "F", and patient 502 without a sex must read back as an empty
        // string.
        QVERIFY(m_dm->ExcSQL("insert into t_patient (FInterID, FName, FSexID, FBirthday) "
                             "values (?, ?, ?, ?)",
                             {501, QStringLiteral("Lee Ann"), 2, QDate(1975, 1, 2)}));
        QVERIFY(m_dm->ExcSQL("insert into t_patient (FInterID, FName) values (?, ?)",
                             {502, QStringLiteral("No Sex")}));
        const QByteArray jpg = codec::encodeJpeg(pattern(32, 24), 80);
        QVERIFY(m_dm->ExcSQL(
            "insert into t_tooth (FInterID, FPatientID, FPositionIndex, FToothIndex, FDate, "
            "FBigImage, FFileExt, FMemo) values (?, ?, ?, ?, ?, ?, ?, ?)",
            {9001, 501, 3, 36, QDate(2026, 1, 5), jpg, QStringLiteral(".JPG"),
             QStringLiteral("memo")}));
        // The stored extension ".JPG" must come back lower-cased as ".jpg", with the bytes, tooth
        // and memo unchanged.
        const ExportPatient p = readExportPatient(*m_dm, 501);
        QCOMPARE(p.name, QStringLiteral("Lee Ann"));
        QCOMPARE(p.sex, QStringLiteral("F"));
        QCOMPARE(p.birthday, QDate(1975, 1, 2));
        QCOMPARE(readExportPatient(*m_dm, 502).sex, QString());
        const QList<ExportPicture> pics = readExportPictures(*m_dm, {9001});
        QCOMPARE(pics.size(), 1);
        QCOMPARE(pics[0].bytes, jpg);
        QCOMPARE(pics[0].ext, QStringLiteral(".jpg"));
        QCOMPARE(pics[0].tooth, 36);
        QCOMPARE(pics[0].memo, QStringLiteral("memo"));
        // Key 9002 has no row, so asking for 9001 and 9002 together throws instead of returning
        // the one picture found.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readExportPictures(*m_dm, {9001, 9002}));
    }

    void exportManyNamesAndBytes()
    {
        const QByteArray jpg = codec::encodeJpeg(pattern(40, 30), 90);
        const QByteArray bmp = codec::encodeBmp(pattern(40, 30));
        ExportPatient who = patient();
        // The leading and trailing spaces, the ../, the colon and the slash must not reach the
        // file name. The expected names show them trimmed or reduced to single hyphens, with the
        // apostrophe kept.
        who.name = QStringLiteral(" ../Dr. O'Neil: a/b ");
        // A name is name_tooth_date_key. A picture with no tooth uses Q plus its position 2, or U
        // for position 5.
        const QList<ExportPicture> pics = {picture(3, 3, 36, jpg, ".jpg"),
                                           picture(4, 2, 0, bmp, ".bmp"),
                                           picture(5, 5, 0, jpg, ".jpg")};
        const QString out = folder(QStringLiteral("many"));
        // A link someone left under a target name is replaced, not written through.
        const QString victim = m_dir.filePath(QStringLiteral("victim"));
        QFile::remove(victim);
        // The link's target does not exist; if export wrote through the link it would create
        // victim, so its absence proves the link was replaced.
        QVERIFY(QFile::link(victim,
                            QDir(out).filePath(QStringLiteral("Dr-O'Neil-a-b_36_20260314_3.jpg"))));
        const QStringList names = exportPictures(out, who, pics);
        QCOMPARE(names, (QStringList{QStringLiteral("Dr-O'Neil-a-b_36_20260314_3.jpg"),
                                     QStringLiteral("Dr-O'Neil-a-b_Q2_20260314_4.bmp"),
                                     QStringLiteral("Dr-O'Neil-a-b_U_20260314_5.jpg")}));
        QVERIFY(!QFile::exists(victim));
        for (int i = 0; i < names.size(); ++i) {
            QFile f(QDir(out).filePath(names[i]));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), pics[i].bytes);
        }
        // Hidden and system entries are counted too, so leftover temporary files or a dangling
        // link would make more than three.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
        // Exporting into a folder that does not exist must throw rather than create it.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            exportPictures(m_dir.filePath(QStringLiteral("missing")), who, pics));
    }

    // The report's pages and text in both languages; the first page rendered for a look.
    void reportPagesAndText_data()
    {
        // The page count is pictures divided by pictures per page, rounded up: 3 at 2 a page gives
        // 2, 12 at 2 gives 6, and 1 at 4 gives 1. Language 2 is English and 1 Chinese, as the
        // expected words show.
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("three, two a page, English")
            << 3 << 2 << 2 << 2
            << QStringList{"Picture report", "Patient: 王 小明",   "Tooth: 36",
                           "Quadrant: 2",    "Memo: cracked cusp", "Page 2 of 2"};
        QTest::newRow("five, four a page, Chinese")
            << 5 << 4 << 1 << 2 << QStringList{"影像报告", "患者：王 小明",      "牙位：36",
                                               "象限：2",  "备注：cracked cusp", "未分配牙位"};
        QTest::newRow("twelve, two a page") << 12 << 2 << 2 << 6 << QStringList{"Page 6 of 6"};
        QTest::newRow("one, four a page") << 1 << 4 << 2 << 1 << QStringList{"Page 1 of 1"};
    }
    void reportPagesAndText()
    {
        QFETCH(int, pictures);
        QFETCH(int, perPage);
        QFETCH(int, language);
        QFETCH(int, pages);
        QFETCH(QStringList, words);
        const QByteArray jpg = codec::encodeJpeg(pattern(640, 480), 85);
        QList<ExportPicture> pics;
        for (int i = 0; i < pictures; ++i) {
            // The pictures cycle through three kinds. i % 3 == 0 is tooth 36 in position 3 with a
            // memo, 1 is quadrant 2 with no tooth, and 2 is unassigned (position 5), so "Tooth:
            // 36", "Quadrant: 2" and the unassigned label all appear.
            const int kind = i % 3;
            pics << picture(100 + i,
                            kind == 0   ? 3
                            : kind == 1 ? 2
                                        : 5,
                            kind == 0 ? 36 : 0, jpg, ".jpg",
                            kind == 0 ? QStringLiteral("cracked cusp") : QString());
        }
        const PictureReport report(patient(), pics, perPage, language, QDate(2026, 3, 15));
        QCOMPARE(report.pageCount(), pages);
        const QString out = folder(QStringLiteral("report-") + QTest::currentDataTag());
        report.writePdf(out, QStringLiteral("report.pdf"));
        const QString pdf = QDir(out).filePath(QStringLiteral("report.pdf"));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        // The pattern takes the whole count up to the line end, so a run expecting 2 pages is not
        // fooled by 20.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(info));
        const QString textOut =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const QString& w : words)
            QVERIFY2(textOut.contains(w), qPrintable(w + QStringLiteral(" in:\n") + textOut));
        int code = 0;
        // Only page 1 is rendered, at 40 dpi, with "page" as the prefix. pdftoppm adds a page
        // number to that prefix, hence the wildcard lookup after.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             pdf, QDir(out).filePath(QStringLiteral("page"))},
            &code);
        QCOMPARE(code, 0);
        const QStringList rendered = QDir(out).entryList({QStringLiteral("page*.png")});
        QCOMPARE(rendered.size(), 1);
        const QImage page(QDir(out).filePath(rendered.first()));
        QVERIFY(page.width() < page.height()); // A4 upright
        // The picture's blue half is on the page, not only text.
        int blue = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // A pixel counts as blue when blue is above 150 and red below 80, which the
                // pattern's (30, 90, 200) half passes and text does not. More than 2% of the page
                // must be blue.
                blue += c.blue() > 150 && c.red() < 80;
            }
        QVERIFY(blue > page.width() * page.height() / 50);
        // With QB_KEEP_REPORT set, each row's PDF is copied into that folder as <data tag>.pdf for
        // viewing by hand.
        if (qEnvironmentVariableIsSet("QB_KEEP_REPORT"))
            QFile::copy(pdf, qEnvironmentVariable("QB_KEEP_REPORT") + u'/' +
                                 QString::fromLatin1(QTest::currentDataTag()) +
                                 QStringLiteral(".pdf"));
    }
};

QTEST_MAIN(TestPictureExport)
#include "tst_pictureexport.moc"
