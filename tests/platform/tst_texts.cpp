/*
 * Tests the text lookup text(name, language) against the program's text table. Language 1 picks
 * Chinese and 2 picks English. Any other value, such as 0 or 3, gives the row's design text, which
 * may be Chinese, English or empty. A name absent from the table comes back as itself, with a
 * warning.
 */
#include "texts.h"

#include <QRegularExpression>
#include <QTest>

class TestTexts : public QObject
{
    Q_OBJECT
private slots:
    // checkTextTable returns an empty string for a whole table; anything else is its account of
    // the fault and shows in the failure.
    void tableIsWhole() { QCOMPARE(checkTextTable(), QString()); }

    void picksByLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Chinese") << "platform.box.error" << 1 << QStringLiteral("发生错误");
        QTest::newRow("English") << "platform.box.error" << 2 << QStringLiteral("Error");
        // Row names read "design: language asked". For the box texts the design text is Chinese,
        // and for upperRight it is empty even though a Chinese text exists. For faceToFace it is
        // English, trailing space included.
        QTest::newRow("none: design text")
            << "platform.box.error" << 0 << QStringLiteral("发生错误");
        QTest::newRow("other: design text")
            << "platform.box.question" << 3 << QStringLiteral("征询用户");
        QTest::newRow("Nothing: Chinese")
            << "archive.toothchart.upperRight" << 1 << QStringLiteral("右上");
        QTest::newRow("none: nothing") << "archive.toothchart.upperRight" << 0 << QString();
        QTest::newRow("other: nothing") << "archive.toothchart.upperRight" << 3 << QString();
        QTest::newRow("English: Chinese")
            << "archive.takepicture.faceToFace" << 1 << QStringLiteral("面对面模式");
        QTest::newRow("none: English")
            << "archive.takepicture.faceToFace" << 0 << QStringLiteral("face-to-face ");
        QTest::newRow("other: English")
            << "archive.takepicture.faceToFace" << 3 << QStringLiteral("face-to-face ");
    }
    void picksByLanguage()
    {
        QFETCH(QString, name);
        QFETCH(int, language);
        QFETCH(QString, expected);
        // text() takes a C string, so the QString row value is passed as UTF-8 bytes.
        QCOMPARE(text(name.toUtf8().constData(), language), expected);
    }

    // A name missing from the table shows itself and is logged, so that the fault is seen.
    void unknownNameShowsItself()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no text called.*no.such.text"));
        QCOMPARE(text("no.such.text", 1), QStringLiteral("no.such.text"));
    }
};

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
