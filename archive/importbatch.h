#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class TdmData;

// What became of one file of a batch.
struct ImportOutcome
{
    enum Kind
    {
        Stored,
        Duplicate,  // the patient has these picture bytes already
        Refused,    // not a picture that can be stored; reason says why
        StoreFailed // the database did not take it; detail says why
    };
    QString path;
    Kind kind = Refused;
    const char* reason = nullptr; // a text key, for Refused
    QString detail;               // the codec's or the database's words, for the log
    int key = 0;                  // the new picture, for Stored; the stored copy, for Duplicate
};

// Imports many picture files for one patient: the files are read, decoded, turned upright and
// thumbnailed on all cores, a few ahead of the writer, while a PictureStore writes the rows on
// its own thread and connection one by one in the order of the files, each in its own retried
// transaction (whole or not at all). Memory stays bounded by the few files in flight, however
// many there are.
class ImportBatch
{
public:
    // tooth: an FDI number to file every picture under in its own insert, 0 for unassigned.
    ImportBatch(TdmData& data, int patientId, int tooth = 0);

    // The files of dropped or chosen paths: files as given, folders with the files in them
    // (and below), sorted by name; each file once.
    static QStringList collectFiles(const QStringList& paths);

    // Asked before each file with the number done so far, and once at the end; false stops
    // the batch there: what is stored or already handed to the writer stays, the rest is not
    // touched.
    using Progress = std::function<bool(int done, int total)>;
    void run(const QStringList& files, const Progress& progress = {});

    const QList<ImportOutcome>& outcomes() const { return m_outcomes; }
    int storedCount() const;
    bool cancelled() const { return m_cancelled; }
    int total() const { return m_total; }

    // One message for the whole batch in the language given: how many were stored, then every
    // file not stored with the reason. Empty when every file was stored, or for a language
    // other than 1 and 2.
    QString summary(int lang) const;

private:
    TdmData& m_data;
    int m_patientId;
    int m_tooth;
    QList<ImportOutcome> m_outcomes;
    QList<std::pair<int, QByteArray>> m_known; // the patient's pictures: key and thumbnail
    int m_total = 0;
    bool m_cancelled = false;
};
