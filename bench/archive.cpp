// Opening the archive for a patient with 1,000 pictures whose big pictures are 6 MB camera
// BMPs, against the listing statement alone through the raw client: the plain listing of the
// patient's rows, and the narrower statement the archive runs itself. And the archive's peak
// memory with 1,000 and with 50,000 pictures (small big pictures there: listing never reads
// them), each opened in a process of its own and scrolled through the grid in jumps.
// QB_BENCH_ROWS, QB_BENCH_MANY_ROWS and QB_BENCH_BLOB_MB change the sizes (for a quick look).
#include "application.h"
#include "benchdb.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "picturerecords.h"
#include "takepicture.h"
#include "thumbnail.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ibase.h>
#include <vector>

namespace {

constexpr int kPatient = 1;
constexpr int kOtherPatient = 2;

// Every column of the patient's pictures, newest first: what a listing costs the engine.
const char kPlainListing[] = "select * from t_tooth where  FPatientID=?  order by FInterID desc";

// The archive's own listing: the columns every row keeps, the rest left to the rows in view.
QByteArray archiveListing()
{
    return QStringLiteral("select q_.FInterID, q_.FPositionIndex, q_.FToothIndex from (%1) q_")
        .arg(PictureRecords::listingSql(0, 0, false))
        .toUtf8();
}

// A listing statement through fbclient alone: prepared, executed and every row fetched (blob
// columns arrive as ids, as they do for any client). Milliseconds, or -1.
double rawListingMs(const QString& path, const char* sql)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    const char user[] = "SYSDBA";
    std::vector<char> dpb{isc_dpb_version1, isc_dpb_user_name, char(std::strlen(user))};
    dpb.insert(dpb.end(), user, user + std::strlen(user));
    const QByteArray name = path.toLocal8Bit();
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.data())) {
        isc_print_status(status);
        return -1;
    }
    XSQLDA* in = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
    in->version = SQLDA_VERSION1;
    in->sqln = 1;
    XSQLDA* out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(20)));
    out->version = SQLDA_VERSION1;
    out->sqln = 20;
    ISC_LONG patient = kPatient;
    std::vector<std::vector<char>> buffers;
    std::vector<short> nulls(20);
    int rows = 0;

    QElapsedTimer t;
    t.start();
    isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    isc_dsql_allocate_statement(status, &db, &stmt);
    isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, out);
    isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, in);
    in->sqlvar[0].sqltype = SQL_LONG;
    in->sqlvar[0].sqllen = sizeof patient;
    in->sqlvar[0].sqldata = reinterpret_cast<char*>(&patient);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        buffers.emplace_back(size_t(v.sqllen) + 2);
        v.sqldata = buffers.back().data();
        v.sqlind = &nulls[i];
    }
    if (!status[1] || status[1] == isc_arg_end)
        isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in);
    while (!status[1] && isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out) == 0)
        ++rows;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool failed = status[1] && status[1] != 100;
    if (failed)
        isc_print_status(status);
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    isc_detach_database(status, &db);
    std::free(in);
    std::free(out);
    return failed ? -1 : (rows > 0 ? ms : -1);
}

// A throw-away database need not wait for the disk at every commit while it is filled.
void writeAsynchronously(const QString& path)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const char user[] = "SYSDBA";
    std::vector<char> dpb{isc_dpb_version1, isc_dpb_user_name, char(std::strlen(user))};
    dpb.insert(dpb.end(), user, user + std::strlen(user));
    dpb.insert(dpb.end(), {isc_dpb_force_write, 1, 0});
    const QByteArray name = path.toLocal8Bit();
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.data()))
        isc_print_status(status);
    else
        isc_detach_database(status, &db);
}

// Stores the patient's pictures: a camera BMP of about blobKb kilobytes and its thumbnail; and
// a few small ones of another patient.
void fill(const QString& path, int rows, int blobKb)
{
    writeAsynchronously(path);
    TdmData dm(path);
    if (!dm.isConnected())
        std::exit(1);
    dm.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName) values (?, 'bench')"),
              {kPatient});
    const int side = std::max(16, int(std::sqrt(blobKb * 1024.0 / 3.0)));
    QImage picture(side, side, QImage::Format_RGB888);
    QPainter(&picture).fillRect(picture.rect(), QLinearGradient(0, 0, side, side));
    storeBenchPictures(kPatient, rows, codec::encodeBmp(picture), QStringLiteral(".bmp"),
                       MakeThumbnail(picture));
    const QImage small = picture.scaled(64, 64);
    storeBenchPictures(kOtherPatient, 40, codec::encodeBmp(small), QStringLiteral(".bmp"),
                       MakeThumbnail(small));
}

// In a process of its own: opens the archive on the filled database, then jumps through the
// grid. Prints "open_ms query_ms listing_ms peak_mb".
int measure(const QString& path, int rows)
{
    TdmData dm(path);
    if (!dm.isConnected())
        return 1;
    // A running program has shown the archive before (another patient's): the costs of a
    // process's first window are not those of this opening.
    {
        TfrmTakePicture other(dm, kOtherPatient);
        other.resize(1280, 800);
        other.show();
        QCoreApplication::processEvents();
    }

    const QByteArray listing = archiveListing();
    rawListingMs(path, kPlainListing); // every timing from a warm page cache
    double query = 1e9, own = 1e9;
    for (int i = 0; i < 3; ++i) {
        query = std::min(query, rawListingMs(path, kPlainListing));
        own = std::min(own, rawListingMs(path, listing.constData()));
    }

    // The best of three openings, as the statements are timed: each a window of its own.
    double open = 1e9;
    TfrmTakePicture* window = nullptr;
    for (int i = 0; i < 3; ++i) {
        delete window;
        QElapsedTimer t;
        t.start();
        window = new TfrmTakePicture(dm, kPatient);
        window->resize(1280, 800);
        window->show();
        QCoreApplication::processEvents();
        open = std::min(open, double(t.nsecsElapsed()) / 1e6);
    }
    if (window->shownKeys().size() != rows) {
        std::fprintf(stderr, "the archive listed %d of %d pictures\n",
                     int(window->shownKeys().size()), rows);
        return 1;
    }
    QScrollBar* bar = window->findChild<QScrollArea*>("ScrollBoxImage")->verticalScrollBar();
    for (int step = 1; step <= 20; ++step) {
        bar->setValue(bar->maximum() * step / 20);
        QCoreApplication::processEvents();
    }
    delete window;
    std::printf("%.2f %.2f %.2f %.1f\n", open, query, own, peakMb());
    return 0;
}

struct Figures
{
    double open = -1, query = -1, listing = -1, peak = -1;
};

Figures runCase(const QTemporaryDir& dir, int rows, int blobKb)
{
    const QString path = createBenchDatabase(dir);
    fill(path, rows, blobKb);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), path, QString::number(rows)});
    Figures f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return f;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 4)
        f = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
    QFile::remove(path);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--measure"))
        return measure(args[2], args[3].toInt());

    const int rows = envInt("QB_BENCH_ROWS", 1000);
    const int manyRows = envInt("QB_BENCH_MANY_ROWS", 50000);
    const int blobMb = envInt("QB_BENCH_BLOB_MB", 6);

    QTemporaryDir few;
    const Figures f = runCase(few, rows, blobMb * 1024);
    QTemporaryDir many;
    const Figures m = runCase(many, manyRows, 16);
    if (f.open < 0 || m.open < 0 || f.query <= 0)
        return 1;
    std::printf("archive_open_%d_ms: %.1f ms\n", rows, f.open);
    std::printf("archive_query_%d_ms: %.1f ms\n", rows, f.query);
    std::printf("archive_ratio_vs_query: %.2f x\n", f.open / f.query);
    std::printf("archive_peak_mb_%d: %.1f MB\n", rows, f.peak);
    std::printf("archive_peak_mb_%d: %.1f MB\n", manyRows, m.peak);
    std::printf("archive_peak_ratio: %.2f x\n", m.peak / f.peak);
    // The archive's own, narrower listing statement, and the large case.
    std::printf("archive_listing_%d_ms: %.1f ms\n", rows, f.listing);
    std::printf("archive_ratio_vs_listing: %.2f x\n", f.open / f.listing);
    std::printf("archive_open_%d_ms: %.1f ms\n", manyRows, m.open);
    std::printf("archive_query_%d_ms: %.1f ms\n", manyRows, m.query);
    std::printf("archive_listing_%d_ms: %.1f ms\n", manyRows, m.listing);
    std::printf("archive_ratio_vs_query_%d: %.2f x\n", manyRows, m.open / m.query);
    return 0;
}
