// The find window over 100,000 patients: opening it, and each key of a name typed into it
// until the list shows that search's rows. The whole listing read through the data module
// (what opening used to do) is the peer. QB_BENCH_PATIENTS overrides the count.
#include "backgroundlisting.h"
#include "benchdb.h"
#include "dmdata.h"
#include "findbook.h"
#include "transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

const char* const kSurnames[] = {"Wang", "Li",  "Zhang", "Liu", "Chen", "Yang", "Huang",
                                 "Zhao", "Wu",  "Zhou",  "Xu",  "Sun",  "Ma",   "Zhu",
                                 "Hu",   "Guo", "He",    "Gao", "Lin",  "Luo"};
const char* const kSyllables[] = {"Wei",  "Fang", "Min",  "Jing", "Li",   "Qiang", "Lei",  "Jun",
                                  "Yang", "Yong", "Yan",  "Jie",  "Tao",  "Ming",  "Chao", "Xiu",
                                  "Xia",  "Hua",  "Ping", "Gang", "Hui",  "Bo",    "Ning", "Kai",
                                  "Lan",  "Rui",  "Xin",  "Yu",   "Feng", "Dong"};

// Fixed-width pieces, so that the engine can cut them out by position.
QString padded(const char* const* words, int count)
{
    QString all;
    for (int i = 0; i < count; ++i)
        all += QString::fromLatin1(words[i]).leftJustified(6, QLatin1Char(' '));
    return all;
}

// The rows are made inside the engine by one statement in one transaction.
void storePatients(TdmData& dm, int count)
{
    const QString sql =
        QStringLiteral(
            "execute block as "
            "declare n integer = %5; "
            "declare i integer = 1; "
            "declare sur varchar(200) = '%1'; "
            "declare syl varchar(200) = '%2'; "
            "begin "
            "  while (i <= n) do begin "
            "    insert into t_patient (FInterID, FName, FSexID, FMobile, FCard, FAge) values "
            "    (:i, trim(substring(:sur from mod(:i, %3) * 6 + 1 for 6)) || ' ' || "
            "     trim(substring(:syl from mod(:i / 20, %4) * 6 + 1 for 6)) || "
            "     lower(trim(substring(:syl from mod(:i / 600, %4) * 6 + 1 for 6))), "
            "     1 + mod(:i, 2), '139' || lpad(:i, 8, '0'), 'C' || lpad(:i, 6, '0'), "
            "     20 + mod(:i, 60)); "
            "    i = i + 1; "
            "  end "
            "end")
            .arg(padded(kSurnames, int(std::size(kSurnames))),
                 padded(kSyllables, int(std::size(kSyllables))))
            .arg(int(std::size(kSurnames)))
            .arg(int(std::size(kSyllables)))
            .arg(count);
    // Run as it stands: the block's ":i" is its own variable, no placeholder to bind.
    Transaction t(dm);
    QSqlQuery q(dm.database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "cannot store patients: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int patients = envInt("QB_BENCH_PATIENTS", 100000);
    QTemporaryDir dir;
    TdmData dm(createBenchDatabase(dir));
    if (!dm.isConnected())
        return 1;
    QElapsedTimer t;
    t.start();
    storePatients(dm, patients);
    std::printf("find_store_patients_ms: %.0f ms\n", double(t.nsecsElapsed()) / 1e6);

    resetPeak();
    t.restart();
    auto* w = new TfrmFindBook(dm);
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    auto* list = w->findChild<ClientDataSet*>(QStringLiteral("cdsFindData"));
    auto* listing = w->findChild<BackgroundListing*>(QStringLiteral("findListing"));
    auto* typing = w->findChild<QTimer*>(QStringLiteral("tmrTyping"));
    auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtFind"));
    w->show();
    app.processEvents();

    // Key to first rows of that search in the list, and to the whole search read.
    bool shown = false;
    QObject::connect(listing, &BackgroundListing::rowsArrived, listing,
                     [&](int id, const ResultTable&, bool, bool) {
                         if (id == listing->current())
                             shown = true;
                     });
    const QString typed =
        dm.GetScular(QStringLiteral("select FName from t_patient where FInterID=?"),
                     {patients / 2 + 7})
            .toString();
    std::vector<double> firstRows, complete;
    QString text;
    for (const QChar c : typed) {
        text += c;
        shown = false;
        t.restart();
        edit->setText(text);
        while (!shown || typing->isActive())
            app.processEvents(QEventLoop::WaitForMoreEvents);
        firstRows.push_back(double(t.nsecsElapsed()) / 1e6);
        while (listing->busy())
            app.processEvents(QEventLoop::WaitForMoreEvents);
        complete.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const int found = list->recordCount();
    // A fragment found only inside names: every name is read.
    t.restart();
    edit->setText(typed.mid(6));
    while (typing->isActive() || listing->busy())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double fragmentMs = double(t.nsecsElapsed()) / 1e6;
    const int fragmentRows = list->recordCount();
    const double peak = peakMb();
    delete w;

    // The peer: every patient read through the data module, as opening did before.
    ClientDataSet all;
    DataSetProvider provider{dm};
    all.setProvider(&provider);
    resetPeak();
    t.restart();
    dm.OpenClientDataset(all, kFindBaseSQL);
    const double allMs = double(t.nsecsElapsed()) / 1e6;
    const double allPeak = peakMb();

    std::printf("find_patients: %d rows\n", patients);
    std::printf("find_open_ms: %.1f ms\n", openMs);
    std::printf("find_keystroke_ms: %.1f ms\n", median(firstRows));
    std::printf("find_keystroke_complete_ms: %.1f ms\n", median(complete));
    std::printf("find_typed_name: %s (%d rows at the end)\n", qPrintable(typed), found);
    std::printf("find_fragment_ms: %.1f ms (\"%s\", %d rows)\n", fragmentMs,
                qPrintable(typed.mid(6)), fragmentRows);
    std::printf("find_peak_mb: %.1f MB\n", peak);
    std::printf("find_full_listing_ms: %.1f ms (%d rows, %.1f MB peak)\n", allMs, all.recordCount(),
                allPeak);
    std::printf("find_open_vs_full_listing: %.3f\n", openMs / allMs);
    return 0;
}
