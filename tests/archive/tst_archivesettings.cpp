/*
 * Tests ArchiveSettings on a fresh database for each test: how the stored column setting is read
 * and held in range, that store() writes back FDefault alone, and how it behaves with no settings
 * row. Each test builds a Row and opens it. It then checks both the setting and the t_zoomImage
 * row read straight from the database.
 */
#include "archivesettings.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "testutils.h"

#include <QTest>
#include <memory>

class TestArchiveSettings : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;

    // A settings dataset as the archive window keeps one.
    struct Row
    {
        explicit Row(TdmData& data) : settings(data, images)
        {
            ArchiveSettings::configureProvider(provider);
            images.setProvider(&provider);
        }
        DataSetProvider provider{*dmData};
        ClientDataSet images;
        ArchiveSettings settings;
    };
    QVariant stored(const char* column)
    {
        // Reads the database directly, bypassing the dataset, so a value counts as stored only
        // once it has been written there.
        return m_dm->GetScular(QStringLiteral("select %1 from t_zoomImage where FInterID=1")
                                   .arg(QLatin1String(column)));
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
    }
    void cleanup()
    {
        // Torn down in the reverse order of init, so the data module goes while the answering
        // presenter still exists.
        m_dm.reset();
        m_boxes.reset();
    }

    // FDefault as read: 0-6, anything beyond held to the nearest end.
    void columnSettingRead_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("setting");
        QTest::newRow("one column") << QVariant(0) << 0;
        QTest::newRow("four columns") << QVariant(3) << 3;
        QTest::newRow("automatic") << QVariant(6) << 6;
        // Traced: 9 lies above the top value 6 and reads as 6; -2 and a null both read as 0.
        QTest::newRow("above") << QVariant(9) << 6;
        QTest::newRow("below") << QVariant(-2) << 0;
        QTest::newRow("null") << QVariant() << 0;
    }
    void columnSettingRead()
    {
        QFETCH(QVariant, value);
        QFETCH(int, setting);
        // Updates every row, so the value is in place before the dataset opens.
        QVERIFY(m_dm->ExcSQL("update t_zoomImage set FDefault=?", {value}));
        Row row(*m_dm);
        QCOMPARE(row.settings.columnSetting(), 0); // not opened yet
        row.settings.open();
        QCOMPARE(row.settings.columnSetting(), setting);
    }

    // Only the column setting is written back: what the comparison and capture windows stored
    // in the same row meanwhile stays.
    void storeWritesTheColumnSettingOnly()
    {
        Row row(*m_dm);
        row.settings.open();
        const int before = stored("FDefault").toInt();
        // The later check for 4 would prove nothing if the row already held it.
        QVERIFY(before != 4);
        row.settings.setColumnSetting(4);
        QCOMPARE(row.settings.columnSetting(), 4);
        QCOMPARE(stored("FDefault").toInt(), before); // not before store()
        // Another window's writes to the same row after open(). store() must not overwrite them
        // with the values it read earlier.
        QVERIFY(m_dm->ExcSQL("update t_zoomImage set FViewMode=3, FZoom=5, FVideoSizeMode=2"));
        QVERIFY(row.settings.store());
        QCOMPARE(stored("FDefault").toInt(), 4);
        QCOMPARE(stored("FViewMode").toInt(), 3);
        QCOMPARE(stored("FZoom").toInt(), 5);
        QCOMPARE(stored("FVideoSizeMode").toInt(), 2);

        Row again(*m_dm);
        again.settings.open();
        QCOMPARE(again.settings.columnSetting(), 4);
        QVERIFY(again.settings.store()); // nothing changed: nothing to write
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // Without a settings row: one column, and choosing another neither fails nor stores.
    void withoutASettingsRow()
    {
        QVERIFY(m_dm->ExcSQL("delete from t_zoomImage"));
        Row row(*m_dm);
        row.settings.open();
        QCOMPARE(row.settings.columnSetting(), 0);
        // Ignored without a row, so the setting stays 0 and store() has nothing to insert.
        row.settings.setColumnSetting(3);
        QCOMPARE(row.settings.columnSetting(), 0);
        QVERIFY(row.settings.store());
        QCOMPARE(m_dm->GetScular("select count(*) from t_zoomImage").toInt(), 0);
        QVERIFY(m_boxes->shown.isEmpty());
    }
};

QTEST_MAIN(TestArchiveSettings)
#include "tst_archivesettings.moc"
