// Several workstations storing camera pictures at once through one practice server: a private
// server on 127.0.0.1 (scripts/practice-server), then 1, 2 and 4 client processes (this program
// in its client mode), each storing 1080p pictures (a 24-bit BMP of about 6 MB and its JPEG
// thumbnail, made as the camera window makes them) for QB_MULTISEAT_SECONDS (20) seconds.
// Prints the pictures stored per second, the scaling of four clients against four times one,
// and for each round the retries after conflicts and the pictures lost (reported failed, or
// reported stored but missing from the table).
#include "benchdb.h"
#include "databasesettings.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "messagebox.h"
#include "nodialogs.h"
#include "picturerecords.h"
#include "thumbnail.h"
#include "transaction.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// No one reads boxes here: they go to the error stream.
class PrintingPresenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton present(const MessageRequest& request) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    }
};

QString sourceDir()
{
    const QString dir = qEnvironmentVariable("QB_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(QB_SOURCE_DIR) : dir;
}

QStringList locationArgs(const DatabaseLocation& l)
{
    return {l.host, QString::number(l.port), l.database, l.user, l.password};
}

// A client: stores pictures for the given seconds, then prints "elapsed MS", "stored KEY..."
// (one line), "failed N" and "retries N".
int runClient(const QStringList& args)
{
    DatabaseLocation l;
    l.host = args.value(0);
    l.port = args.value(1).toInt();
    l.database = args.value(2);
    l.user = args.value(3);
    l.password = args.value(4);
    const int seconds = args.value(5).toInt();
    const int patient = args.value(6).toInt();

    PrintingPresenter boxes;
    setMessagePresenter(&boxes);
    TdmData data(l);
    if (!data.isConnected())
        return 3;
    PictureDataSet pictures(data);
    NoDialogs dialogs;
    PictureRecords records(data, pictures.images, dialogs);

    QImage frame(1920, 1080, QImage::Format_RGB888);
    QStringList stored;
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < qint64(seconds) * 1000; ++i) {
        // A different frame each time, encoded as the camera window encodes a still.
        frame.fill(QColor::fromHsv((i * 37 + patient * 90) % 360, 120, 200));
        {
            QPainter p(&frame);
            p.fillRect((i * 53) % 1700, (i * 31) % 900, 220, 180, Qt::white);
        }
        const QByteArray small = MakeThumbnail(frame);
        const QByteArray big = codec::encodeBmp(frame);
        try {
            stored << QString::number(
                records.storeNewPicture(patient, big, QStringLiteral(".bmp"), small));
        } catch (const std::exception& e) {
            ++failed;
            std::fprintf(stderr, "not stored: %s\n", e.what());
        }
        pictures.images.close();
    }
    std::printf("elapsed %lld\nstored %s\nfailed %d\nretries %lld\n", clock.elapsed(),
                qPrintable(stored.join(QLatin1Char(' '))), failed, writeRetries());
    std::fflush(stdout);
    return 0;
}

struct Round
{
    double picturesPerSecond = 0;
    long long retries = 0;
    int lost = 0;
    bool ok = true;
};

// n clients at once; their reports checked against the table.
Round runRound(const QString& self, const DatabaseLocation& server, int clients, int seconds)
{
    Round round;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < clients; ++c) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, QStringList{QStringLiteral("--client")} + locationArgs(server) +
                           QStringList{QString::number(seconds), QString::number(c + 1)});
        processes.push_back(std::move(p));
    }
    QList<int> keys;
    qint64 longest = 1;
    for (auto& p : processes) {
        if (!p->waitForFinished(qMax(60, seconds * 6) * 1000) || p->exitCode() != 0) {
            std::fprintf(stderr, "a client did not finish (exit %d)\n", p->exitCode());
            round.ok = false;
            p->kill();
            p->waitForFinished();
            continue;
        }
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.first() == "elapsed")
                longest = qMax(longest, words.value(1).toLongLong());
            else if (words.first() == "stored") {
                for (int i = 1; i < words.size(); ++i)
                    keys << words[i].toInt();
            } else if (words.first() == "failed")
                round.lost += words.value(1).toInt();
            else if (words.first() == "retries")
                round.retries += words.value(1).toLongLong();
        }
    }
    round.picturesPerSecond = double(keys.size()) * 1000.0 / double(longest);

    // Reported stored: each key must be in the table once.
    PrintingPresenter boxes;
    setMessagePresenter(&boxes);
    TdmData data(server);
    const QSet<int> reported(keys.begin(), keys.end());
    round.lost += int(keys.size() - reported.size());
    if (!keys.isEmpty()) {
        ClientDataSet found;
        DataSetProvider provider(data);
        found.setProvider(&provider);
        data.OpenClientDataset(found,
                               QStringLiteral("select FInterID from t_tooth where FInterID "
                                              "between ? and ?"),
                               {*std::min_element(keys.begin(), keys.end()),
                                *std::max_element(keys.begin(), keys.end())});
        QSet<int> present;
        for (int r = 0; r < found.recordCount(); ++r)
            present << found.value(r, 0).toInt();
        for (int key : reported)
            if (!present.contains(key))
                ++round.lost;
    }
    setMessagePresenter(nullptr);
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--client"))
        return runClient(args.mid(2));

    const int seconds = envInt("QB_MULTISEAT_SECONDS", 20);
    QTemporaryDir dir;
    int port = 0;
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            port = probe.serverPort();
    }
    const QString script = sourceDir() + QStringLiteral("/scripts/practice-server");
    QProcess start;
    start.start(QStringLiteral("bash"), {script, QStringLiteral("--private"), dir.path(),
                                         QStringLiteral("--port"), QString::number(port)});
    start.waitForFinished(120000);
    const DatabaseLocation server =
        serverFromSettingsLines(QString::fromUtf8(start.readAllStandardOutput()));
    if (!server.isServer()) {
        std::fprintf(stderr, "the private server did not start:\n%s\n",
                     qPrintable(QString::fromUtf8(start.readAllStandardError())));
        return 1;
    }
    const auto stopServer = [&] {
        QProcess stop;
        stop.start(QStringLiteral("bash"), {script, QStringLiteral("--stop"), dir.path()});
        stop.waitForFinished(60000);
    };

    const QString self = QCoreApplication::applicationFilePath();
    bool ok = true;
    Round one;
    for (int clients : {1, 2, 4}) {
        const Round r = runRound(self, server, clients, seconds);
        ok = ok && r.ok;
        const QByteArray n = QByteArray::number(clients);
        report(("multiseat_pictures_per_s_" + n).constData(), r.picturesPerSecond, "pictures/s");
        report(("multiseat_retries_" + n).constData(), double(r.retries), "retries");
        report(("multiseat_lost_" + n).constData(), double(r.lost), "pictures");
        if (clients == 1)
            one = r;
        if (clients == 4 && one.picturesPerSecond > 0)
            report("multiseat_scaling_4", r.picturesPerSecond / (4 * one.picturesPerSecond),
                   "ratio");
    }
    report("multiseat_cores", double(QThread::idealThreadCount()), "cores");
    stopServer();
    return ok ? 0 : 1;
}
