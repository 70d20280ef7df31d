// Dates as the user reads them in each language, on a desktop whose own locale is Chinese: the
// worst case for English mode.
#include "qtlanguage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTest>
#include <QToolButton>

class TestQtLanguage : public QObject
{
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("month");
        const QDate december(2026, 12, 12);
        const QDate march(2026, 3, 5);
        QTest::newRow("Chinese") << 1 << december << "2026-12-12"
                                 << "十二月";
        QTest::newRow("Chinese, short month and day") << 1 << march << "2026-03-05"
                                                      << "三月";
        QTest::newRow("English") << 2 << december << "12 Dec 2026"
                                 << "December";
        QTest::newRow("English, short month and day") << 2 << march << "5 Mar 2026"
                                                      << "March";
        // Any other language keeps the desktop's own format.
        QTest::newRow("unknown language") << 3 << december << "2026/12/12"
                                          << "十二月";
    }
    void dates()
    {
        QFETCH(int, language);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QFETCH(QString, month);
        QCOMPARE(dateText(date, language), text);

        // A date editor shows the same, and its calendar names the month in the language.
        QDateEdit edit;
        edit.setCalendarPopup(true);
        followLanguage(&edit, language);
        edit.setDate(date);
        QCOMPARE(edit.text(), text);
        QCalendarWidget* calendar = edit.calendarWidget();
        calendar->setCurrentPage(date.year(), date.month());
        QCOMPARE(calendar->findChild<QToolButton*>("qt_calendar_monthbutton")->text(), month);
    }
};

int main(int argc, char** argv)
{
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    TestQtLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qtlanguage.moc"
