#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDriver;
class TdmData;

// What other workstations (and this one) committed, as plain signals: the database's triggers
// post events on every change of pictures, patients, dictionaries and users, and this class
// listens to them on the data module's connection. Events arrive after the commit only.
//
// Pictures are watched per patient and counted, so that two windows on one patient share one
// subscription; the others are always listened to once started.
class ChangeNotices : public QObject
{
    Q_OBJECT
public:
    explicit ChangeNotices(TdmData& data, QObject* parent = nullptr);
    ~ChangeNotices() override;

    // Creates the triggers when the database lacks them, then subscribes. A refusal (no right to
    // change the metadata) is logged once; the notices are then simply absent.
    void start();
    // Drops every subscription on the engine, keeping the watch counts for the next start.
    // Must run before the connection closes: the driver would otherwise spin the event loop.
    void stop();
    // Whether the triggers are in place and the connection listens.
    bool isLive() const { return m_live; }

    void watchPictures(int patientId);
    void unwatchPictures(int patientId);
    int pictureWatchers(int patientId) const { return m_pictureWatches.value(patientId); }

    // Installs the triggers when any is missing, in one transaction; false when refused.
    bool ensureTriggers();

    // The statements of the trigger script compiled into the program, and the triggers' names.
    static QStringList triggerStatements();
    static QStringList triggerNames();
    static QString picturesEvent(int patientId);

    // Watches one patient's pictures for as long as it lives; retarget() moves it.
    class PictureWatch
    {
    public:
        PictureWatch() = default;
        PictureWatch(ChangeNotices& notices, int patientId);
        ~PictureWatch();
        PictureWatch(const PictureWatch&) = delete;
        PictureWatch& operator=(const PictureWatch&) = delete;
        void retarget(ChangeNotices& notices, int patientId);
        void release();
        int patientId() const { return m_patient; }

    private:
        QPointer<ChangeNotices> m_notices;
        int m_patient = -1;
    };

Q_SIGNALS:
    void picturesChanged(int patientId);
    void dictionariesChanged();
    void patientsChanged();
    void usersChanged();

private:
    void notified(const QString& name);
    bool subscribe(const QString& name);
    void unsubscribe(const QString& name);
    void cancel(const QString& name);
    QSqlDriver* driver() const;

    TdmData& m_data;
    QHash<int, int> m_pictureWatches;
    QHash<QString, QElapsedTimer> m_subscribed; // names subscribed on the current driver, and
                                                // since when
    QPointer<QSqlDriver> m_driver;
    bool m_live = false;
    bool m_refusalLogged = false;
};
