#include "exifjpeg.h"
#include "imagecodec.h"
#include "pictureorientation.h"

#include <QTest>

using namespace exifjpeg;

class TestPictureOrientation : public QObject
{
    Q_OBJECT
private:
    // Multiples of 16 in both directions: every turn is lossless.
    const QImage m_upright = quadrants(160, 96);
    const QByteArray m_jpeg = codec::encodeJpeg(m_upright, 90);

    static void orientations()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }

private slots:
    void tagReadAndReset_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("bigEndian");
        for (int o = 1; o <= 8; ++o) {
            QTest::addRow("%d little-endian", o) << o << false;
            QTest::addRow("%d big-endian", o) << o << true;
        }
    }
    void tagReadAndReset()
    {
        QFETCH(int, orientation);
        QFETCH(bool, bigEndian);
        QByteArray tagged = withOrientation(m_jpeg, orientation, bigEndian);
        QCOMPARE(codec::exifOrientation(tagged), orientation);
        QVERIFY(codec::resetExifOrientation(tagged));
        QCOMPARE(codec::exifOrientation(tagged), 1);
        QCOMPARE(tagged.size(), withOrientation(m_jpeg, orientation, bigEndian).size());
    }

    void noTagMeansUpright()
    {
        QCOMPARE(codec::exifOrientation(m_jpeg), 1);
        QCOMPARE(codec::exifOrientation(QByteArray()), 1);
        QCOMPARE(codec::exifOrientation("\xFF\xD8\xFF\xE1\x00"), 1);
        QByteArray copy = m_jpeg;
        QVERIFY(!codec::resetExifOrientation(copy));
        QVERIFY(codec::uprightJpegLossless(m_jpeg).isEmpty()); // nothing to turn
    }

    // The lossless turn gives back exactly the coefficients of the upright original: decoded,
    // the same pixels, bit for bit, and the tag no longer asks for a turn.
    void losslessTurnIsExact_data() { orientations(); }
    void losslessTurnIsExact()
    {
        QFETCH(int, orientation);
        if (orientation == 1)
            QSKIP("nothing to turn");
        const QByteArray stored = storedTurned(m_jpeg, orientation);
        QCOMPARE(codec::exifOrientation(stored), orientation);
        QString error;
        const QByteArray upright = codec::uprightJpegLossless(stored, &error);
        QVERIFY2(!upright.isEmpty(), qPrintable(error));
        QCOMPARE(codec::exifOrientation(upright), 1);
        QCOMPARE(codec::decodeJpeg(upright), codec::decodeJpeg(m_jpeg));
    }

    // Turning decoded pixels agrees with the tag's meaning for every orientation.
    void pixelTurnAgrees_data() { orientations(); }
    void pixelTurnAgrees()
    {
        QFETCH(int, orientation);
        const QImage upright = codec::decodeUpright(storedTurned(m_jpeg, orientation), ".JPEG");
        QCOMPARE(upright.size(), m_upright.size());
        QVERIFY(sameColours(quadrantColours(upright), quadrantColours(m_upright)));
        QCOMPARE(upright.pixelColor(160 / 8 + 2, 96 / 8 + 10).lightness() < 40, true); // the bar
    }

    // Sizes off the 16-pixel grid cannot be turned losslessly without losing the edge:
    // refused, so that the caller turns the pixels instead.
    void offGridIsRefused()
    {
        const QImage odd = quadrants(70, 50);
        const QImage turned = codec::orientImage(odd, 8); // undone by 6
        const QByteArray stored = withOrientation(codec::encodeJpeg(turned, 95), 6);
        QString error;
        QVERIFY(codec::uprightJpegLossless(stored, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        const QImage upright = codec::decodeUpright(stored, ".jpg");
        QCOMPARE(upright.size(), odd.size());
        QVERIFY(sameColours(quadrantColours(upright), quadrantColours(odd)));
    }

    void extensions()
    {
        QCOMPARE(codec::normalizedExtension(".JPEG"), QString(".jpg"));
        QCOMPARE(codec::normalizedExtension(".Jpg"), QString(".jpg"));
        QCOMPARE(codec::normalizedExtension(".jpe"), QString(".jpg"));
        QCOMPARE(codec::normalizedExtension(".TIF"), QString(".tif"));
    }
};

QTEST_MAIN(TestPictureOrientation)
#include "tst_pictureorientation.moc"
