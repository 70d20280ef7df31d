/*
 * Helpers shared by the benchmark programs. They create a database through a shell script,
 * bulk-insert picture rows while advancing the stored key counter, and read integer settings from
 * the environment. They also read and reset the process's peak resident memory through Linux /proc
 * files, and compute and print figures.
 */
#include "benchdb.h"

#include <algorithm>
#include <cstdio>

#include "dmdata.h"
#include "transaction.h"

#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

QString createBenchDatabase(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    QProcess create;
    create.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    create.start(
        QStringLiteral("bash"),
        {qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/scripts/create-database"), path});
    // Waits up to five minutes; a failed or slow creation ends the whole process, since no
    // benchmark can run without it.
    if (!create.waitForFinished(300000) || create.exitCode() != 0) {
        std::fprintf(stderr, "cannot create the database (is QB_SOURCE_DIR set?)\n");
        std::exit(1);
    }
    return path;
}

void storeBenchPictures(int patientId, int rows, const QByteArray& bigImage, const QString& fileExt,
                        const QByteArray& smallImage)
{
    // The stored value is used as the next free key: with 100 stored and 45 rows, keys 100..144
    // are used and 145 is written back.
    int key = dmData->GetScular(QStringLiteral("select FMaxID from t_maxID where FKey='ToothID'"))
                  .toInt();
    for (int done = 0; done < rows;) {
        Transaction t(*dmData);
        // At most 20 inserts per transaction, so 45 rows commit as 20, 20 and 5.
        for (int n = 0; n < 20 && done < rows; ++n, ++done, ++key) {
            dmData->ExcSQL_NoInternalTrans(
                QStringLiteral("insert into t_tooth (FInterID, FPatientID, FPositionIndex, FDate, "
                               "FBigImage, FSmallImage, FFileExt, FSmallFileExt) "
                               "values (?, ?, 5, current_date, ?, ?, ?, '.jpg')"),
                {key, patientId, bigImage, smallImage, fileExt});
        }
        // The counter update sits in the same transaction as its rows, so both commit together.
        dmData->ExcSQL_NoInternalTrans(
            QStringLiteral("update t_maxID set FMaxID=? where FKey='ToothID'"), {key});
        t.commit();
    }
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    // Unset, unparsable, zero or negative values all fall back.
    return ok && v > 0 ? v : fallback;
}

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // VmHWM is given in kB, so "VmHWM: 123456 kB" yields about 120.6 MB; -1 if the line or the
        // file is absent.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets the kernel's peak resident size, so the next peakMb starts
    // from current usage.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    // The vector is taken by value, so this partial reordering leaves the caller's values
    // untouched.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void report(const char* name, double value, const char* unit, int decimals)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
    // Each figure is flushed at once so a reader of the output sees it even if the process stops
    // later.
    std::fflush(stdout);
}
