#pragma once

#include "backgroundlisting.h"
#include "searchpattern.h"

#include <QDialog>

class TdmData;

// The listing statement of the find window: every patient with a key above 0.
extern const QString kFindBaseSQL;

// The field a search looks in.
enum class FindField
{
    Name,
    Phone, // mobile or home telephone
    Card,
    Other // names, as Name
};

// The listing for a search text: all patients when the trimmed text is empty, else those whose
// field contains it (fuzzy) or equals it. The text is bound, never part of the statement.
BoundSql patientSearch(const QString& text, bool fuzzy, FindField field);
// The same listing as statements read in turn: a name fragment lists the names that start with
// it first (found through the name's index), then those that hold it further on.
QVector<BackgroundListing::Statement> patientListing(const QString& text, bool fuzzy,
                                                     FindField field);

// Rows the find window reads at a time: a screenful and more; the rest as the grid scrolls.
constexpr int kFindPageRows = 100;

// Lists stored patients and narrows the list by name, telephone or card. Callers show it
// modally and read FindPatientID: the chosen patient's key, -1 when nothing was chosen.
// Listings are read on a connection of their own off the window's thread, a page at a time;
// typing starts a new one shortly after the last key and the older one is dropped.
class TfrmFindBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFindBook(TdmData& data, QWidget* parent = nullptr);
    ~TfrmFindBook() override;

    int FindPatientID = -1;

    // Convenience for callers: shows the window modally and returns FindPatientID.
    static int run(TdmData& data, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyLanguage();
    void search();
    void showRows(const ResultTable& rows, bool first, bool atEnd);
    void btnShowAllClick();
    void gridDblClick();

    TdmData& m_data;
    struct Private;
    Private* d;
};
