// A practice's database of about 1 GB (300 patients, 150 pictures of 6 MB) backed up and
// verified, against cp of the same file on the same disk, synced as a backup is (the floor).
// QB_BENCH_PICTURES and QB_BENCH_BLOB_MB change the size (for a quick look).
#include "backup.h"
#include "benchdb.h"
#include "dmdata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pictures = envInt("QB_BENCH_PICTURES", 150);
    const int blobMb = envInt("QB_BENCH_BLOB_MB", 6);
    const int patients = 300;

    QTemporaryDir dir;
    const QString path = createBenchDatabase(dir);
    {
        TdmData dm(path);
        if (!dm.isConnected())
            return 1;
        for (int p = 1; p <= patients; ++p)
            dm.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName, FMobile) values "
                                     "(?, ?, ?)"),
                      {p, QStringLiteral("Patient %1").arg(p), QStringLiteral("1380000%1").arg(p)});
        // Camera pictures do not compress: random bytes stand in for them.
        QRandomGenerator random(42);
        QByteArray bytes(blobMb * 1024 * 1024, Qt::Uninitialized);
        for (int i = 1; i <= pictures; ++i) {
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            dm.ExcSQL(QStringLiteral("insert into t_tooth (FInterID, FPatientID, FBigImage, "
                                     "FSmallImage, FFileExt) values (?, ?, ?, ?, '.bmp')"),
                      {i, 1 + i % patients, bytes, bytes.left(20000)});
        }
    }
    const qint64 dbSize = QFileInfo(path).size();

    QElapsedTimer t;
    t.start();
    // The floor: the same bytes copied on the same disk and made as durable as a backup is
    // (the backup is forced onto the disk before it counts).
    if (QProcess::execute(QStringLiteral("cp"), {path, dir.filePath(QStringLiteral("copy.fdb"))}) !=
            0 ||
        QProcess::execute(QStringLiteral("sync"), {dir.filePath(QStringLiteral("copy.fdb"))}) != 0)
        return 1;
    const double copyMs = t.elapsed();
    QFile::remove(dir.filePath(QStringLiteral("copy.fdb")));

    double backupMs = 0;
    // Where the time goes: each phase from its first progress report to the next one's.
    QList<QPair<QString, qint64>> phases;
    t.restart();
    const BackupOutcome r =
        makeBackup(DatabaseAddress::embedded(path), dir.filePath(QStringLiteral("backups")),
                   QDateTime::currentDateTime(), dbSize, [&](int, const QString& what) {
                       if (backupMs == 0 && what == QLatin1String("checking the backup"))
                           backupMs = t.elapsed();
                       if (phases.isEmpty() || phases.last().first != what)
                           phases.append({what, t.elapsed()});
                       return true;
                   });
    const double totalMs = t.elapsed();
    if (r.kind != BackupOutcome::Verified) {
        std::fprintf(stderr, "the backup did not verify: %s\n", qPrintable(r.message));
        return 1;
    }
    std::printf("database_mb: %.0f MB\n", dbSize / 1048576.0);
    std::printf("backup_ms: %.0f ms\n", backupMs);
    std::printf("verify_ms: %.0f ms\n", totalMs - backupMs);
    std::printf("copy_ms: %.0f ms\n", copyMs);
    std::printf("backup_vs_copy_ratio: %.2f x\n", totalMs / copyMs);
    std::printf("backup_size_ratio: %.3f x\n", double(r.entry.size) / dbSize);
    phases.append({QStringLiteral("end"), qint64(totalMs)});
    for (int i = 0; i + 1 < phases.size(); ++i)
        std::printf(
            "phase_%s_ms: %lld ms\n",
            qPrintable(QString(phases[i].first).replace(QLatin1Char(' '), QLatin1Char('_'))),
            phases[i + 1].second - phases[i].second);
    return 0;
}
