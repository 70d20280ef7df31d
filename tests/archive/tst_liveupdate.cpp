// Live updates between workstations: a probe process on the same database file stores and
// files pictures and adds dictionary entries; the windows of this process follow.
#include "basicinfo.h"
#include "changenotices.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "picturerecords.h"
#include "probeio.h"
#include "seeonepatient.h"
#include "takepicture.h"
#include "testutils.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Patient whose archive windows are opened; the other patient's pictures must not make those
// windows re-list.
constexpr int kPatient = 7;
constexpr int kOtherPatient = 8;
// Milliseconds each QTRY check waits for a notice from the probe to arrive and take effect.
constexpr int kWait = 5000;

// Answers the archive's dialogs without a user: opening a picture returns importPath, saving
// returns nothing, and editing a memo runs duringEdit, sets the memo to "edited" and reports it
// accepted.
class Dialogs : public PictureDialogs
{
public:
    QString openPictureFile(const QString&) override { return importPath; }
    QString savePictureFile(const QString&) override { return {}; }
    bool editMemo(ClientDataSet&, QString& memo) override
    {
        // Runs while the memo edit is open, so a test can change the database from the probe at
        // exactly that moment.
        if (duringEdit)
            duringEdit();
        memo = QStringLiteral("edited");
        return true;
    }
    QString importPath;
    std::function<void()> duringEdit;
};

} // namespace

// Each test gets a fresh database and a probe process on it, reached over its stdin and stdout one
// line per command, standing for a second workstation.
class TestLiveUpdate : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    // Set only for data rows whose tag ends in "server"; otherwise both processes share the
    // database file.
    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<TdmData> m_dm;
    std::unique_ptr<QProcess> m_probe;
    Dialogs m_dialogs;

    // The probe's answer to one command.
    QString ask(const QString& command)
    {
        // One command per line; the probe's reply is the next line it prints, waited for up to 30
        // seconds.
        m_probe->write((command + QLatin1Char('\n')).toUtf8());
        return nextProbeLine(*m_probe, 30000);
    }
    // Returns the key from a "stored <key>" reply; any other reply is logged and its second word,
    // usually not a number, turns into 0, which callers reject with key > 0.
    int storeElsewhere(int patient)
    {
        const QString answer = ask(QStringLiteral("store %1").arg(patient));
        if (!answer.startsWith(QLatin1String("stored ")))
            qWarning() << "probe:" << answer;
        return answer.section(QLatin1Char(' '), 1).toInt();
    }
    // Stores through this process's own connection; each picture gets its own red level (i = 3
    // gives 30), so no two stored images are the same, with a quality-50 copy as the thumbnail.
    QList<int> storeHere(int patient, int count)
    {
        PictureDataSet pictures(*m_dm);
        PictureRecords records(*m_dm, pictures.images, m_dialogs);
        QList<int> keys;
        for (int i = 0; i < count; ++i) {
            QImage img(64, 48, QImage::Format_RGB888);
            img.fill(QColor(10 * i, 90, 160));
            keys << records.storeNewPicture(patient, codec::encodeJpeg(img, 90),
                                            QStringLiteral(".jpg"), codec::encodeJpeg(img, 50));
        }
        return keys;
    }
    // Shown at a fixed size so the thumbnails are laid out and the scroll area has a range.
    std::unique_ptr<TfrmTakePicture> openArchive(int patient)
    {
        auto w = std::make_unique<TfrmTakePicture>(*m_dm, patient, nullptr, &m_dialogs);
        w->resize(1280, 760);
        w->show();
        return w;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = freshDatabase(m_dir);
        m_boxes = std::make_unique<AnsweringPresenter>();
        // Rows named "... server" meet on a practice server, the others on one shared file.
        QStringList probeArgs{m_path};
        // E.g. the tag "a patient, through a server" ends in "server" and picks this branch.
        if (QByteArray(QTest::currentDataTag()).endsWith("server")) {
            m_server = std::make_unique<PrivateServer>();
            const DatabaseLocation l = m_server->location();
            QVERIFY2(l.isServer(), qPrintable(m_server->log()));
            m_dm = std::make_unique<TdmData>(l);
            // The probe connects with the same parameters, passed in the order host, port,
            // database, user, password.
            probeArgs = {QStringLiteral("--server"),
                         l.host,
                         QString::number(l.port),
                         l.database,
                         l.user,
                         l.password};
        } else {
            m_dm = std::make_unique<TdmData>(m_path);
        }
        QVERIFY(m_dm->isConnected());
        // Every test depends on notices from the other connection, so they must be live before the
        // probe starts.
        QVERIFY(m_dm->changeNotices().isLive());
        m_probe = std::make_unique<QProcess>();
        // The probe's stderr goes straight to the test log; stdout is kept for its replies.
        m_probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_probe->start(QStringLiteral(CHANGEPROBE), probeArgs);
        // The probe prints "open" once connected; no command is sent before that.
        QCOMPARE(nextProbeLine(*m_probe, 30000), QStringLiteral("open"));
    }
    void cleanup()
    {
        // Asks the probe to quit, closes its input in case it reads to end of file, and kills it
        // after 30 seconds.
        if (m_probe) {
            m_probe->write("quit\n");
            m_probe->closeWriteChannel();
            if (!m_probe->waitForFinished(30000))
                m_probe->kill();
        }
        m_probe.reset();
        m_dm.reset();
        m_server.reset(); // after the connections to it
        m_boxes.reset();
    }

    void anotherWorkstationsPictureIsListed_data()
    {
        QTest::addColumn<int>("patient");
        QTest::newRow("a patient") << kPatient;
        QTest::newRow("observation room") << 0;
        QTest::newRow("a patient, through a server") << kPatient;
    }
    void anotherWorkstationsPictureIsListed()
    {
        QFETCH(int, patient);
        auto w = openArchive(patient);
        QVERIFY(w->shownKeys().isEmpty());

        // The probe commits from its own connection; this window has to learn of the new row
        // through a notice alone.
        const int key = storeElsewhere(patient);
        QVERIFY(key > 0);
        QTRY_COMPARE_WITH_TIMEOUT(w->shownKeys(), QList<int>{key}, kWait);

        // Filed under a tooth elsewhere: the chart marks the tooth.
        QVERIFY(!w->toothPanel(36)->marked());
        // The probe files the same key under tooth 36, again from the other connection.
        QCOMPARE(ask(QStringLiteral("tooth %1 36").arg(key)), QStringLiteral("filed"));
        QTRY_VERIFY_WITH_TIMEOUT(w->toothPanel(36)->marked(), kWait);
    }

    void anotherPatientsPictureDoesNotRelist()
    {
        auto w = openArchive(kPatient);
        QSignalSpy relisted(w.get(), &TfrmTakePicture::picturesRelisted);
        // This process hears the other patient too, so the test knows when the notice is in.
        ChangeNotices::PictureWatch other(m_dm->changeNotices(), kOtherPatient);
        QSignalSpy heard(&m_dm->changeNotices(), &ChangeNotices::picturesChanged);

        // Once the other patient's notice is heard, a further wait shows the window never
        // re-listed.
        storeElsewhere(kOtherPatient);
        QTRY_VERIFY_WITH_TIMEOUT(heard.count() >= 1, kWait);
        QCOMPARE(heard.first().first().toInt(), kOtherPatient);
        QTest::qWait(300); // longer than the window gathers notices
        QCOMPARE(relisted.count(), 0);
        QVERIFY(w->shownKeys().isEmpty());
    }

    void ownImportIsListedOnce()
    {
        QImage img(80, 60, QImage::Format_RGB888);
        img.fill(Qt::darkCyan);
        m_dialogs.importPath = m_dir.filePath(QStringLiteral("own.jpg"));
        QFile file(m_dialogs.importPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(codec::encodeJpeg(img, 90));
        file.close();

        auto w = openArchive(kPatient);
        QSignalSpy relisted(w.get(), &TfrmTakePicture::picturesRelisted);
        // The import stores the picture at importPath through this window's own connection.
        w->findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
        // Listed at once after the click, before any notice comes back.
        QCOMPARE(w->shownKeys().size(), 1);
        // The window's own commit comes back as a notice too: listed anew, not added again.
        QTRY_VERIFY_WITH_TIMEOUT(relisted.count() >= 1, kWait);
        QCOMPARE(w->shownKeys().size(), 1);
    }

    void relistKeepsMarksAndScrollPosition()
    {
        // Enough thumbnails that the scroll area has a range to scroll through.
        constexpr int kRows = 120;
        storeHere(kPatient, kRows);
        auto w = openArchive(kPatient);
        QScrollBar* bar =
            w->findChild<QScrollArea*>(QStringLiteral("ScrollBoxImage"))->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Marks the first thumbnail in view at scroll value at.
        QList<int> marked;
        // Marks the first visible, not yet selected frame at or below the scroll value; skipping
        // selected frames lets a second call at the same value mark the next one.
        const auto markInView = [&](int at) {
            bar->setValue(at);
            for (TFrameImage* f : w->frames()) {
                if (f->isVisible() && f->y() >= bar->value() && !f->FrameSelected()) {
                    f->ChangeBorder_SelectedMark(true);
                    marked << f->FImageInterID;
                    return;
                }
            }
        };
        // One mark in the middle, out of view after the re-list, and two at the end.
        markInView(bar->maximum() / 2);
        markInView(bar->maximum());
        markInView(bar->maximum());
        QCOMPARE(marked.size(), 3);
        // Recorded after the last mark, so it is the end of the list.
        const int scroll = bar->value();

        const int key = storeElsewhere(kPatient);
        QTRY_VERIFY_WITH_TIMEOUT(w->shownKeys().contains(key), kWait);
        QCOMPARE(w->shownKeys().size(), kRows + 1);
        // After the re-list the view stays where it was and the same three keys remain selected.
        QCOMPARE(bar->value(), scroll);
        QCOMPARE(w->selectedKeys(), marked);
    }

    void relistRepeatsTheListingOnScreen()
    {
        const QList<int> keys = storeHere(kPatient, 2);
        PictureRecords::SetImageTooth(*m_dm, keys.first(), 36);
        auto w = openArchive(kPatient);
        // A left press on tooth 36 shows only the picture filed there.
        w->chartPanelPressed(w->toothPanel(36), Qt::LeftButton);
        QCOMPARE(w->shownKeys(), QList<int>{keys.first()});
        // Re-targeted to the unassigned pictures (as the main window does), not by a click.
        w->ShowThisPatientImages(kPatient, 5);
        QCOMPARE(w->shownKeys(), QList<int>{keys.last()});

        const int key = storeElsewhere(kPatient);
        // The re-list repeats the unassigned listing, the new key ahead of the older one, rather
        // than going back to tooth 36.
        QTRY_COMPARE_WITH_TIMEOUT(w->shownKeys(), (QList<int>{key, keys.last()}), kWait);
    }

    void relistWaitsForAnEditInProgress()
    {
        const int first = storeHere(kPatient, 1).first();
        auto w = openArchive(kPatient);
        QSignalSpy relisted(w.get(), &TfrmTakePicture::picturesRelisted);
        QSignalSpy heard(&m_dm->changeNotices(), &ChangeNotices::picturesChanged);
        int stored = 0;
        int relistedDuringEdit = -1;
        // Stores elsewhere while the memo dialog is open, waits for the notice and 300 ms more,
        // then counts re-lists made during the edit.
        m_dialogs.duringEdit = [&] {
            stored = storeElsewhere(kPatient);
            QTRY_VERIFY_WITH_TIMEOUT(heard.count() >= 1, kWait);
            QTest::qWait(300);
            relistedDuringEdit = int(relisted.count());
        };
        // The memo button works on the marked thumbnail.
        w->frames().front()->ChangeBorder_SelectedMark(true);
        w->findChild<QPushButton*>(QStringLiteral("btnDoMemo"))->click();
        m_dialogs.duringEdit = {};
        // No re-list may happen while the edit is open.
        QCOMPARE(relistedDuringEdit, 0);
        // After the dialog closes, the waiting re-list brings in the picture stored meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(w->shownKeys().size(), 2, kWait);
        QVERIFY(w->shownKeys().contains(stored));
        // The memo edit itself was saved despite the re-list that followed.
        QCOMPARE(m_dm->GetScular("select FMemo from t_tooth where FInterID=?", {first}).toString(),
                 QStringLiteral("edited"));
    }

    void dictionaryEntryReachesTheRecordWindow()
    {
        // The record window needs the patient row to exist.
        QVERIFY(m_dm->ExcSQL("insert into t_patient(FInterID,FName) values (?,?)",
                             {kPatient, QStringLiteral("Ada")}));
        TfrmSeeOnePatient w(*m_dm, kPatient);
        w.show();
        auto* doctors = w.findChild<QComboBox*>(QStringLiteral("cmbDoctor"));
        auto* name = w.findChild<QLineEdit*>(QStringLiteral("edtName"));
        QVERIFY(doctors && name);
        QCOMPARE(doctors->findText(QStringLiteral("Dr Lime")), -1);
        // An edit in progress on the patient tab.
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Grace"));

        QVERIFY(ask(QStringLiteral("dict 2 Dr Lime")).startsWith(QLatin1String("added ")));
        QTRY_VERIFY_WITH_TIMEOUT(doctors->findText(QStringLiteral("Dr Lime")) >= 0, kWait);
        // The doctor list follows, yet the typed name is untouched.
        QCOMPARE(name->text(), QStringLiteral("Grace"));
    }

    void dictionaryWindowFollowsButNotWhileTyping()
    {
        TfmBasicInfo w(*m_dm);
        w.show();
        // Looks for the name in the FName column of every row of the medicine list.
        const auto listed = [&w](const QString& name) {
            ClientDataSet& list = *w.cdsMedicineList;
            const int col = list.fieldIndex(QStringLiteral("FName"));
            for (int r = 0; r < list.recordCount(); ++r) {
                if (list.value(r, col).toString() == name)
                    return true;
            }
            return false;
        };
        // "dict 5" adds an entry that this window's list shows; it appears while nothing is being
        // typed.
        QVERIFY(ask(QStringLiteral("dict 5 Zinc")).startsWith(QLatin1String("added ")));
        QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("Zinc")), kWait);

        // A row being typed is not disturbed; the list follows once it is withdrawn.
        w.findChild<QPushButton*>(QStringLiteral("btnInsert"))->click();
        auto* name = w.findChild<QLineEdit*>(QStringLiteral("edtName"));
        QTest::keyClicks(name, QStringLiteral("Salt"));
        QSignalSpy heard(&m_dm->changeNotices(), &ChangeNotices::dictionariesChanged);
        QVERIFY(ask(QStringLiteral("dict 5 Iron")).startsWith(QLatin1String("added ")));
        QTRY_VERIFY_WITH_TIMEOUT(heard.count() >= 1, kWait);
        QCOMPARE(name->text(), QStringLiteral("Salt"));
        QVERIFY(name->isEnabled());
        // The notice is in, but the list is not refreshed while the row is being typed.
        QVERIFY(!listed(QStringLiteral("Iron")));
        w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        // Cancelling the row lets the held-back refresh run.
        QVERIFY(listed(QStringLiteral("Iron")));
    }
};

QTEST_MAIN(TestLiveUpdate)
#include "tst_liveupdate.moc"
