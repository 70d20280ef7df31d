/*
 * Checks, with the real main window and its child windows, that pictures marked in the observation
 * archive go to a new patient record when the user agrees. init seeds three pictures for patient 0
 * in a fresh database, and cleanup drops the data module, so each data row starts anew. Adding a
 * patient asks a question. Yes opens the record window holding the marked keys, and saving that
 * record moves just those pictures to the new patient; No opens nothing and moves nothing.
 */
#include "appstate.h"
#include "dmdata.h"
#include "formlookup.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "mainwindow.h"
#include "seeonepatient.h"
#include "startup.h"
#include "takepicture.h"
#include "testutils.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Observation-room pictures handed to a new patient record, with the real windows.
class tst_HandOver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        // The language is loaded before any window reads it.
        m_dm->GetLanguage();
        QImage image(32, 24, QImage::Format_RGB888);
        image.fill(Qt::gray);
        // All three rows share one small gray JPEG as both the big and the small image.
        const QByteArray jpeg = codec::encodeJpeg(image, 50);
        for (int key : {3, 7, 9})
            QVERIFY(m_dm->ExcSQL(QStringLiteral("insert into t_tooth (FInterID, FPatientID, "
                                                "FPositionIndex, FToothIndex, FMemo, FBigImage, "
                                                "FSmallImage, FFileExt, FSmallFileExt) values (?, "
                                                "0, 5, 11, 'memo', ?, ?, '.jpg', '.jpg')"),
                                 {key, jpeg, jpeg}));
    }
    void cleanup() { m_dm.reset(); }

    void markedPicturesGoToTheNewPatient_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void markedPicturesGoToTheNewPatient()
    {
        QFETCH(bool, answer);
        AnsweringPresenter boxes;
        TfrmMain main(*m_dm, programWindows(*m_dm));
        main.resize(1200, 800);
        main.show();
        auto* archive =
            qobject_cast<TfrmTakePicture*>(FindFormByClassName(QStringLiteral("TfrmTakePicture")));
        QVERIFY(archive);
        // Waits, because the frames may appear only after show returns.
        QTRY_COMPARE(int(archive->frames().size()), 3);
        for (TFrameImage* f : archive->frames())
            if (f->FImageInterID == 3 || f->FImageInterID == 7)
                f->SetFrameSelected(true);

        // The answer is queued before the action, so it is there when the question box appears.
        boxes.answers << (answer ? QMessageBox::Yes : QMessageBox::No);
        main.findChild<QAction*>(QStringLiteral("pmiAddPatient"))->trigger();
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("是否将病情观察室中选定的影像与新增的病历关联？")});
        auto* record = qobject_cast<TfrmSeeOnePatient*>(
            FindFormByClassName(QStringLiteral("TfrmSeeOnePatient")));
        if (!answer) {
            // On No, no record window opens and all three pictures stay with patient 0.
            QVERIFY(!record);
            QCOMPARE(count(QStringLiteral("select count(*) from t_tooth where FPatientID=0")), 3);
            return;
        }
        QVERIFY(record);
        QStringList keys = record->FStrArraySelectedImageIndex.split(QLatin1Char(','));
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("3"), QStringLiteral("7")}));
        // The name arrives as an input-method commit, the way typed text would, rather than
        // through setText.
        QInputMethodEvent name;
        name.setCommitString(QStringLiteral("新病人"));
        QApplication::sendEvent(record->findChild<QLineEdit*>(QStringLiteral("edtName")), &name);
        record->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        QCOMPARE(CurrentPatientID, 1);
        QCOMPARE(count(QStringLiteral("select count(*) from t_tooth where FPatientID=1 and "
                                      "FToothIndex=11 and FMemo='memo'")),
                 2);
        // Of keys 3, 7 and 9, only 9 stays with patient 0, so the scalar read is 9.
        QCOMPARE(count(QStringLiteral("select FInterID from t_tooth where FPatientID=0")), 9);

        // The list is spent: with the archive closed, the next new record entered in the same
        // window takes no picture.
        archive->close();
        // Pending deferred deletions are run so the closed archive is really gone before
        // FindFormByClassName is asked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!FindFormByClassName(QStringLiteral("TfrmTakePicture")));
        main.findChild<QAction*>(QStringLiteral("pmiAddPatient"))->trigger();
        // The same record window is reused, and CurrentPatientID reads -10 until it is saved.
        QCOMPARE(FindFormByClassName(QStringLiteral("TfrmSeeOnePatient")), record);
        QCOMPARE(CurrentPatientID, -10);
        name.setCommitString(QStringLiteral("第二位"));
        QApplication::sendEvent(record->findChild<QLineEdit*>(QStringLiteral("edtName")), &name);
        record->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        QCOMPARE(CurrentPatientID, 2);
        // Patient 1 keeps its two pictures and patient 2 gets none, so the marked keys were handed
        // over only once.
        QCOMPARE(count(QStringLiteral("select count(*) from t_tooth where FPatientID=1")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from t_tooth where FPatientID=2")), 0);
    }

private:
    // Goes through m_dm, so it works only between init and cleanup.
    int count(const QString& sql) { return m_dm->GetScular(sql).toInt(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TdmData> m_dm;
};

QTEST_MAIN(tst_HandOver)
#include "tst_handover.moc"
