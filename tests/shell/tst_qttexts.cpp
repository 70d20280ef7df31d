// Qt's own texts (standard buttons, the file dialog) follow the language chosen in the
// language window, in both directions.
#include "dmdata.h"
#include "messagebox.h"
#include "picturerecords.h"
#include "syssetting.h"
#include "testutils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// "是(&Y)" and "&Yes" read as "是" and "Yes".
QString withoutMnemonic(QString text)
{
    // Matches either a bracketed mnemonic such as "(&Y)" or a lone ampersand, so "Look &in:"
    // becomes "Look in:"; trimmed drops any space left before a removed bracket.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return text.remove(mnemonic).trimmed();
}

// Keeps the order of buttons as given, with mnemonics stripped.
QStringList buttonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* b : buttons)
        texts << withoutMnemonic(b->text());
    return texts;
}

} // namespace

class TestQtTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // One database in the temporary folder serves both data rows, and each row writes its own
        // starting language first.
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        QVERIFY(m_dm->isConnected());
    }
    void cleanupTestCase() { m_dm.reset(); }

    // The rows use 1 for Chinese and 2 for English, matching the expected texts; the second row
    // reverses the first so the switch is checked in both directions.
    void texts_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("boxButtons");
        QTest::addColumn<QStringList>("dialogTexts");
        const QStringList chinese = {"是", "否", "取消"};
        const QStringList english = {"Yes", "No", "Cancel"};
        QTest::newRow("to Chinese")
            << 2 << 1 << chinese << QStringList{"打开", "查找范围：", "文件名称：", "文件类型："};
        QTest::newRow("back to English")
            << 1 << 2 << english << QStringList{"Open", "Look in:", "File name:", "Files of type:"};
    }
    void texts()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, boxButtons);
        QFETCH(QStringList, dialogTexts);

        // The program starts in one language, then the user picks the other.
        QVERIFY(m_dm->ExcSQL("update t_sys set FValue=? where FKey='language'",
                             {QString::number(from)}));
        m_dm->GetLanguage();
        // The handler must be registered before exec, which blocks until the window closes.
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a
        // user's pick would; btnYes then confirms.
        whenModal([to](QWidget* window) {
            auto* setting = qobject_cast<TfrmSysSetting*>(window);
            auto* combo = setting->findChild<QComboBox*>("RzDBComboBox1");
            const int index = combo->findData(QString::number(to));
            combo->setCurrentIndex(index);
            emit combo->activated(index);
            setting->findChild<QPushButton*>("btnYes")->click();
        });
        {
            // Scoped so the settings window is destroyed before the language is checked.
            TfrmSysSetting setting(*m_dm);
            setting.exec();
        }
        QCOMPARE(m_dm->FLanguageIndex, to);

        // A question, and a box of the same helper that also offers Cancel.
        QStringList seen;
        // Both boxes append to seen, and each is answered with No.
        const auto answerNo = [&seen](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            seen << buttonTexts(box->buttons());
            box->button(QMessageBox::No)->click();
        };
        whenModal(answerNo);
        // After the plain question seen holds two captions, its Yes and No.
        QVERIFY(!ConfirmQuestion(QStringLiteral("?")));
        QCOMPARE(seen.size(), 2);
        // The same helper's request with Cancel added; the three expected captions must all be
        // among the five collected. On failure the joined list is printed.
        MessageRequest question = messageRequest(MessageRequest::ConfirmQuestion, "?", to);
        question.buttons |= QMessageBox::Cancel;
        whenModal(answerNo);
        QCOMPARE(messagePresenter()->present(question), QMessageBox::No);
        for (const QString& expected : boxButtons)
            QVERIFY2(seen.contains(expected), qPrintable(seen.join('|')));

        // The archive's file dialog: its button and labels.
        QStringList dialog;
        // Reads Qt's own widgets by their object names: the Open button, then the three labels in
        // that order, which dialogTexts must match exactly. Rejecting makes openPictureFile return
        // an empty name.
        whenModal([&dialog](QWidget* window) {
            auto* d = qobject_cast<QFileDialog*>(window);
            const auto* box = d->findChild<QDialogButtonBox*>();
            dialog << withoutMnemonic(box->button(QDialogButtonBox::Open)->text());
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                dialog << withoutMnemonic(d->findChild<QLabel*>(name)->text());
            d->reject();
        });
        DefaultPictureDialogs dialogs(*m_dm);
        QVERIFY(dialogs.openPictureFile(QStringLiteral("jpg|*.jpg")).isEmpty());
        QCOMPARE(dialog, dialogTexts);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TdmData> m_dm;
};

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
