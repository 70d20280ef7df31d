// A workstation in a process of its own that saves as fast as it can: pictures through
// PictureRecords::storeNewPicture and new patients through PatientStore, alternately.
// Arguments: DATABASE (an embedded file), or HOST PORT DATABASE USER PASSWORD (a server).
// Prints "open" (or "refused" and exit code 3). "run MS" saves for MS milliseconds and prints a
// line per save, "picture KEY", "patient KEY" or "failed KIND MESSAGE", then "done RETRIES".
#include "clientdataset.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "nodialogs.h"
#include "patientstore.h"
#include "picturerecords.h"
#include "probeio.h"
#include "testutils.h"
#include "thumbnail.h"
#include "transaction.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>

namespace {

void say(QString line)
{
    probeSay(line.replace(QLatin1Char('\n'), QLatin1String("\\n")));
}

DatabaseLocation locationFrom(const QStringList& args)
{
    if (args.size() == 1)
        return DatabaseLocation::embedded(args[0]);
    DatabaseLocation l;
    l.host = args[0];
    l.port = args[1].toInt();
    l.database = args[2];
    l.user = args[3];
    l.password = args[4];
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 && args.size() != 5) {
        std::fputs("usage: saveprobe DATABASE | HOST PORT DATABASE USER PASSWORD\n", stderr);
        return 2;
    }
    AnsweringPresenter boxes;
    TdmData data(locationFrom(args));
    if (!data.isConnected()) {
        say(QStringLiteral("refused\t") + boxes.texts().join(QLatin1Char('\n')));
        return 3;
    }
    say(QStringLiteral("open"));

    PictureDataSet pictures(data);
    NoDialogs dialogs;
    PictureRecords records(data, pictures.images, dialogs);
    DataSetProvider patientProvider(data);
    PatientStore::configurePatientProvider(patientProvider);
    ClientDataSet patient;
    patient.setProvider(&patientProvider);

    QImage frame(160, 120, QImage::Format_RGB888);
    frame.fill(Qt::darkCyan);
    const QByteArray big = codec::encodeBmp(frame);
    const QByteArray small = MakeThumbnail(frame);

    ProbeInput input([&](const QByteArray& line) {
        if (!line.startsWith("run "))
            return;
        const QDeadlineTimer end(line.mid(4).toInt());
        for (int i = 0; !end.hasExpired(); ++i) {
            try {
                say(QStringLiteral("picture %1")
                        .arg(records.storeNewPicture(0, big, QStringLiteral(".bmp"), small)));
                pictures.images.close();
            } catch (const std::exception& e) {
                say(QStringLiteral("failed picture ") + QString::fromUtf8(e.what()));
            }
            try {
                PatientStore::openPatient(data, patient, -10);
                patient.append();
                patient.setValue(QStringLiteral("FInterID"), -1);
                patient.setValue(QStringLiteral("FName"), QStringLiteral("Probe %1").arg(i));
                patient.post();
                say(QStringLiteral("patient %1")
                        .arg(PatientStore::savePatient(data, patient, QString())));
            } catch (const std::exception& e) {
                say(QStringLiteral("failed patient ") + QString::fromUtf8(e.what()));
            }
        }
        say(QStringLiteral("done %1").arg(writeRetries()));
    });
    return app.exec();
}
