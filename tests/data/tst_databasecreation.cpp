/*
 * Checks that createDatabase builds a file holding, table by table, what freshDatabase's file
 * holds, that it refuses to replace an existing file, and that scriptStatements splits a creation
 * script into statements. contents() reduces a database to per-table row counts, the summed length
 * of the caption texts and the count of user triggers, so two databases compare as two string
 * lists. Every file lives in m_dir, shared by the tests of one run.
 */
#include "databasecreation.h"
#include "dmdata.h"
#include "firebirdenv.h"
#include "sqlscript.h"
#include "testutils.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The database the program makes from its compiled-in script holds what the isql-made one
// holds (scripts/create-database, through freshDatabase), row for row.
class TestDatabaseCreation : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Per table (and the triggers, and the caption texts' total length), what the file holds.
    static QStringList contents(const QString& path)
    {
        TdmData data(path);
        QStringList out;
        // Returns the first column of the first row as text, or ? when no row comes back, so each
        // line stays comparable.
        const auto one = [&data](const QString& sql) {
            const ResultTable t = data.selectRows(sql, {}, false);
            return t.rows.isEmpty() ? QStringLiteral("?") : t.rows.first().first().toString();
        };
        for (const char* table : {"t_patient", "t_treating", "t_tooth", "t_subMessage", "t_user",
                                  "t_sys", "t_maxID", "t_zoomImage", "t_ItemCaption"})
            out << QStringLiteral("%1 %2").arg(
                QLatin1String(table),
                one(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))));
        // The summed length of both caption columns catches a changed or shortened text that a row
        // count alone would miss.
        out << QStringLiteral("captions ") +
                   one(QStringLiteral("select sum(char_length(FChinese) + char_length(FEnglish)) "
                                      "from t_ItemCaption"));
        // A system flag of 0 or null marks a user trigger, so the engine's own triggers are left
        // out of the count.
        out << QStringLiteral("triggers ") +
                   one(QStringLiteral("select count(*) from rdb$triggers where "
                                      "coalesce(rdb$system_flag, 0) = 0"));
        return out;
    }

private slots:
    void madeLikeTheScriptMakesIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("made.fdb"));
        const CreatedDatabase made = createDatabase(path);
        QVERIFY2(made.ok(), qPrintable(made.error));
        QCOMPARE(made.adminAccount, QStringLiteral("admin"));
        QCOMPARE(made.adminName, QStringLiteral("Administrator"));
        // Embedded Firebird takes any password: nobody else may read the file.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        // No read or write bit may be set for the group or for others.
        QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
        // No file named like the database plus .partial is left behind after a successful
        // creation.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".partial")));
        QCOMPARE(contents(path), contents(freshDatabase(m_dir)));
        // An empty string from validateDatabase means it found nothing to report.
        QCOMPARE(validateDatabase(path, embeddedFirebirdLockFolder()), QString());
    }

    // A file that is there already is the practice's: never replaced.
    void anExistingFileIsLeftAlone()
    {
        const QString path = m_dir.filePath(QStringLiteral("existing.fdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("records");
        f.close();
        // Creation reports failure, and the bytes already in the file are unchanged afterwards.
        QVERIFY(!createDatabase(path).ok());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("records"));
    }

    // Statements split at ";" outside quotes; comments and COMMIT go.
    void scriptSplitting_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << "CREATE TABLE a (x INTEGER);\nCOMMIT;\nINSERT INTO a VALUES (1);"
                               << QStringList{"CREATE TABLE a (x INTEGER)",
                                              "INSERT INTO a VALUES (1)"};
        // A semicolon and -- inside quotes, and a doubled quote, stay part of the literal.
        QTest::newRow("quoted") << "INSERT INTO c VALUES ('a; b -- c', 'it''s');"
                                << QStringList{"INSERT INTO c VALUES ('a; b -- c', 'it''s')"};
        // A line comment runs to the end of its line and is dropped even when it holds semicolons.
        QTest::newRow("comments") << "-- one; two\nSELECT 1 FROM d; -- three;\n"
                                  << QStringList{"SELECT 1 FROM d"};
        // SET TERM makes ^ the terminator, so the semicolons inside the trigger body stay in one
        // statement; the SET TERM lines give no statement, and the second one makes ; the
        // terminator again.
        QTest::newRow("terminator")
            << "SET TERM ^ ;\nCREATE TRIGGER t AS BEGIN x; y; END^\n"
               "SET TERM ; ^\nSELECT 2 FROM e;"
            << QStringList{"CREATE TRIGGER t AS BEGIN x; y; END", "SELECT 2 FROM e"};
    }
    void scriptSplitting()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(scriptStatements(script), statements);
    }
};

QTEST_MAIN(TestDatabaseCreation)
#include "tst_databasecreation.moc"
