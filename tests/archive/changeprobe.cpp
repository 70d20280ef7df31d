// Another workstation on the database file given as its argument, or on a practice server
// ("--server HOST PORT DATABASE USER PASSWORD"): its own process and data module, storing
// through the program's own operations. Prints "open" (or "refused"), then
// answers each command of its standard input:
//   "store P"        a new picture of patient P  -> "stored KEY"
//   "tooth KEY N"    files picture KEY under tooth N -> "filed"
//   "dict TYPE NAME" a dictionary entry          -> "added KEY"
// and "failed" when a command could not commit; ends at "quit" or at the end of its input.
#include "dmdata.h"
#include "imagecodec.h"
#include "nodialogs.h"
#include "picturerecords.h"
#include "probeio.h"
#include "testutils.h"
#include "thumbnail.h"

#include <QApplication>
#include <QImage>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    DatabaseLocation where = DatabaseLocation::embedded(args.value(0));
    if (args.size() == 6 && args.first() == QLatin1String("--server")) {
        where.host = args[1];
        where.port = args[2].toInt();
        where.database = args[3];
        where.user = args[4];
        where.password = args[5];
    } else if (args.size() != 1) {
        std::fputs("usage: changeprobe DATABASE | --server HOST PORT DATABASE USER PASSWORD\n",
                   stderr);
        return 2;
    }
    AnsweringPresenter boxes;
    TdmData data(where);
    if (!data.isConnected()) {
        probeSay(QStringLiteral("refused"));
        return 3;
    }
    NoDialogs dialogs;
    PictureDataSet pictures(data);
    PictureRecords records(data, pictures.images, dialogs);
    probeSay(QStringLiteral("open"));

    ProbeInput input([&](const QByteArray& line) {
        const QList<QByteArray> words = line.split(' ');
        try {
            if (words.value(0) == "store") {
                QImage img(64, 48, QImage::Format_RGB888);
                img.fill(QColor(30, 120, 210));
                const int key =
                    records.storeNewPicture(words.value(1).toInt(), codec::encodeJpeg(img, 90),
                                            QStringLiteral(".jpg"), MakeThumbnail(img));
                probeSay(QStringLiteral("stored %1").arg(key));
            } else if (words.value(0) == "tooth") {
                PictureRecords::SetImageTooth(data, words.value(1).toInt(), words.value(2).toInt());
                probeSay(QStringLiteral("filed"));
            } else if (words.value(0) == "dict") {
                const QVariant key = data.GetScular(QStringLiteral(
                    "select case  when max(FInterID) is null then 1 else  max(FInterID)+1 end "
                    "as FMaxInterID from t_subMessage"));
                const bool ok = data.ExcSQL(
                    QStringLiteral("insert into t_subMessage(FInterID,FTypeID,FName,FUse) "
                                   "values (?,?,?,1)"),
                    {key, words.value(1).toInt(),
                     QString::fromUtf8(
                         line.mid(words.value(0).size() + words.value(1).size() + 2))});
                probeSay(ok ? QStringLiteral("added %1").arg(key.toInt())
                            : QStringLiteral("failed"));
            }
        } catch (const std::exception& e) {
            probeSay(QStringLiteral("failed ") + QString::fromUtf8(e.what()));
        }
    });
    return app.exec();
}
