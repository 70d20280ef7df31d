#pragma once

#include "clientdataset.h"
#include "databaselocation.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>

// A listing read on a thread of its own over a connection of its own, handed over in pages, so
// that a slow statement never holds up the window that asked for it.
//
// Only the newest listing counts: asking for one while another runs replaces it, and no row
// of a replaced listing is delivered after it. A listing may be made of several statements,
// read one after the other as one list; what the earlier ones found is delivered as soon as
// they end, before the later ones are read.
class BackgroundListing : public QObject
{
    Q_OBJECT
public:
    struct Statement
    {
        QString sql;
        QVariantList params; // bound to the "?" slots in order
    };

    // pageRows: rows read per page before the reader waits to be asked for more.
    explicit BackgroundListing(const DatabaseLocation& location, int pageRows = 100,
                               QObject* parent = nullptr);
    ~BackgroundListing() override;

    // Starts a listing that replaces any other; returns its number.
    int list(const QVector<Statement>& statements);
    // Asks for the next page of the current listing; nothing while one is on its way or when
    // the listing has ended.
    void fetchMore();
    // A listing or page asked for has not all arrived yet.
    bool busy() const { return m_busy; }
    bool atEnd() const { return m_atEnd; }
    int current() const { return m_current; }
    // Blocks until what was asked for last has arrived, and delivers it before returning.
    void waitUntilSettled();
    // The language of failure messages (1 Chinese, 2 English).
    void setLanguage(int languageIndex) { m_language = languageIndex; }

Q_SIGNALS:
    // The first rows of listing `listing` (first: columns and rows replace what was listed) or
    // more of them (appended). atEnd: the listing has no more rows.
    void rowsArrived(int listing, const ResultTable& rows, bool first, bool atEnd);
    // The listing failed: message says why, in the language set (a lost connection as the
    // data module tells it; the next listing connects again).
    void failed(int listing, const QString& message, int sqlCode);

private:
    struct Shared;
    void deliver();

    std::shared_ptr<Shared> m_shared;
    int m_current = 0;
    bool m_busy = false;
    bool m_atEnd = true;
    int m_language = 0;
};
