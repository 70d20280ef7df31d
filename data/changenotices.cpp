/*
 * Turns database events posted by triggers into Qt signals: start() installs missing triggers,
 * connects to the driver's notification signal and subscribes the dictionary, patient and user
 * events plus one pictures event per watched patient. m_subscribed holds each name subscribed on
 * the current driver with a timer since subscribing, which stop() and unsubscribe() use to hold
 * off cancelling a young subscription. Picture watches are per-patient counts, and PictureWatch
 * holds one count. Notices are queued back to this object and mapped to signals in notified().
 */
#include "changenotices.h"

#include "dmdata.h"
#include "logging.h"
#include "schemaupgrade.h"
#include "sqlscript.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>

namespace {

// A pictures event name is this prefix followed by the patient id (see picturesEvent());
// notified() and the delayed unsubscribe read the id back from it.
const QString kPicturesPrefix = QStringLiteral("qb_pictures_");
const QString kDictionaries = QStringLiteral("qb_dictionaries");
const QString kPatients = QStringLiteral("qb_patients");
const QString kUsers = QStringLiteral("qb_users");

// The client library throws through isc_cancel_events (and the process ends) when a request is
// cancelled while the engine's first answer to it is still on its way: a subscription is left
// alone this long after it was made.
constexpr int kSettleMs = 300;

} // namespace

ChangeNotices::ChangeNotices(TdmData& data, QObject* parent) : QObject(parent), m_data(data)
{
    // Each reconnection starts again, since subscriptions belong to the old attachment.
    connect(&m_data, &TdmData::reconnected, this, &ChangeNotices::start);
}

ChangeNotices::~ChangeNotices()
{
    // Subscriptions are dropped while the driver still exists; this can sleep up to kSettleMs.
    stop();
}

QStringList ChangeNotices::triggerStatements()
{
    return scriptCreateStatements(QStringLiteral(":/sql/triggers.sql"));
}

QStringList ChangeNotices::triggerNames()
{
    // Each statement contributes the word after TRIGGER, upper-cased; a statement without a match
    // adds an empty name.
    static const QRegularExpression name(QStringLiteral("TRIGGER\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& s : triggerStatements())
        names << name.match(s).captured(1).toUpper();
    return names;
}

QString ChangeNotices::picturesEvent(int patientId)
{
    return kPicturesPrefix + QString::number(patientId);
}

// Returns true when the triggers exist or were just made; only a positive count from
// makeMissingObjects logs the installation.
bool ChangeNotices::ensureTriggers()
{
    const QStringList statements = triggerStatements();
    if (statements.isEmpty()) {
        qCWarning(lcData) << "the trigger script is missing from the program";
        return false;
    }
    try {
        // A database made before the notices existed gets the triggers it lacks.
        if (makeMissingObjects(
                m_data, statements, QStringLiteral("TRIGGER"),
                QStringLiteral("select 1 from rdb$triggers where rdb$trigger_name=?")) > 0)
            qCInfo(lcData) << "change-notice triggers installed";
        return true;
    } catch (const std::exception& e) {
        // Logged once per object, as start() tries again on every reconnection.
        if (!m_refusalLogged) {
            m_refusalLogged = true;
            qCWarning(lcData).noquote()
                << "no live updates from other workstations: the triggers could not be made:"
                << e.what();
        }
        return false;
    }
}

QSqlDriver* ChangeNotices::driver() const
{
    return m_data.database().driver();
}

// Runs again after each reconnection: the notification connection moves to the new driver only
// when it differs, and names the new driver does not hold are forgotten so that subscribe() sends
// them again.
void ChangeNotices::start()
{
    if (!m_data.isConnected())
        return;
    m_live = ensureTriggers();
    if (!m_live)
        return;
    QSqlDriver* d = driver();
    if (d != m_driver) {
        if (m_driver)
            disconnect(m_driver, nullptr, this, nullptr);
        m_driver = d;
        // The driver emits from inside its own bookkeeping of the subscriptions: handle the
        // notice later, so that a receiver may (un)subscribe without pulling the rug from it.
        connect(d, &QSqlDriver::notification, this, [this](const QString& name) {
            QMetaObject::invokeMethod(
                this, [this, name] { notified(name); }, Qt::QueuedConnection);
        });
    }
    // After a reconnection the driver has forgotten what was subscribed on the old attachment.
    const QStringList held = d->subscribedToNotifications();
    // A name the driver still holds keeps its timer and is not sent twice.
    for (auto it = m_subscribed.begin(); it != m_subscribed.end();) {
        if (held.contains(it.key()))
            ++it;
        else
            it = m_subscribed.erase(it);
    }
    for (const QString& name : {kDictionaries, kPatients, kUsers})
        subscribe(name);
    // Watch counts survive stop(), so every watched patient is listened to again.
    for (auto it = m_pictureWatches.cbegin(); it != m_pictureWatches.cend(); ++it)
        subscribe(picturesEvent(it.key()));
}

// Waits until the youngest subscription is kSettleMs old, then cancels all. Example: the newest
// one was made 120 ms ago, so the thread sleeps 180 ms before unsubscribing.
void ChangeNotices::stop()
{
    m_live = false;
    QSqlDriver* d = m_driver;
    if (d && d->isOpen()) {
        // Starting at kSettleMs means no wait when nothing is subscribed.
        qint64 youngest = kSettleMs;
        for (const QElapsedTimer& since : std::as_const(m_subscribed))
            youngest = std::min(youngest, since.elapsed());
        if (youngest < kSettleMs)
            QThread::msleep(kSettleMs - youngest);
        for (auto it = m_subscribed.cbegin(); it != m_subscribed.cend(); ++it)
            d->unsubscribeFromNotification(it.key());
    }
    m_subscribed.clear();
}

// Returns true when the name is already recorded or was subscribed now; one the driver already
// holds is only recorded, with a fresh timer.
bool ChangeNotices::subscribe(const QString& name)
{
    if (m_subscribed.contains(name))
        return true;
    QSqlDriver* d = driver();
    if (!d || !d->isOpen())
        return false;
    if (!d->subscribedToNotifications().contains(name) && !d->subscribeToNotification(name)) {
        qCWarning(lcData).noquote() << "cannot listen to" << name;
        return false;
    }
    m_subscribed[name].start();
    return true;
}

// A subscription at least kSettleMs old is cancelled at once; a younger one is retried one
// millisecond after it reaches that age.
void ChangeNotices::unsubscribe(const QString& name)
{
    const auto it = m_subscribed.constFind(name);
    if (it == m_subscribed.cend())
        return;
    const qint64 age = it->elapsed();
    if (age >= kSettleMs) {
        cancel(name);
        return;
    }
    // Too young to cancel: later, unless it is wanted again by then.
    QTimer::singleShot(int(kSettleMs - age) + 1, this, [this, name] {
        // The retry reads the patient id back: it cancels only when the patient is no longer
        // watched, so a re-watch in between keeps the subscription.
        bool ok = false;
        const int patient = name.mid(kPicturesPrefix.size()).toInt(&ok);
        if (ok && !m_pictureWatches.contains(patient))
            unsubscribe(name);
    });
}

void ChangeNotices::cancel(const QString& name)
{
    m_subscribed.remove(name);
    QSqlDriver* d = driver();
    if (d && d->isOpen())
        d->unsubscribeFromNotification(name);
}

void ChangeNotices::watchPictures(int patientId)
{
    // Only the first watcher subscribes, and only while live; otherwise start() subscribes it
    // later from m_pictureWatches.
    if (++m_pictureWatches[patientId] == 1 && m_live)
        subscribe(picturesEvent(patientId));
}

void ChangeNotices::unwatchPictures(int patientId)
{
    auto it = m_pictureWatches.find(patientId);
    if (it == m_pictureWatches.end())
        return;
    // Other watchers remain, so the subscription stays.
    if (--*it > 0)
        return;
    m_pictureWatches.erase(it);
    unsubscribe(picturesEvent(patientId));
}

void ChangeNotices::notified(const QString& name)
{
    // Runs from the queued call, after the driver has left its own handling.
    if (name == kDictionaries) {
        emit dictionariesChanged();
    } else if (name == kPatients) {
        emit patientsChanged();
    } else if (name == kUsers) {
        emit usersChanged();
    } else if (name.startsWith(kPicturesPrefix)) {
        bool ok = false;
        const int patient = name.mid(kPicturesPrefix.size()).toInt(&ok);
        // A notice queued before its last watcher left is dropped.
        if (ok && m_pictureWatches.contains(patient))
            emit picturesChanged(patient);
    }
}

// ---------------------------------------------------------------------------------------------

ChangeNotices::PictureWatch::PictureWatch(ChangeNotices& notices, int patientId)
{
    retarget(notices, patientId);
}

ChangeNotices::PictureWatch::~PictureWatch()
{
    release();
}

void ChangeNotices::PictureWatch::retarget(ChangeNotices& notices, int patientId)
{
    // The same patient on the same object is already counted once and is left alone.
    if (m_notices == &notices && m_patient == patientId)
        return;
    // Watch the new one first, so that a patient watched twice keeps its subscription.
    notices.watchPictures(patientId);
    release();
    m_notices = &notices;
    m_patient = patientId;
}

void ChangeNotices::PictureWatch::release()
{
    // m_notices is a QPointer, so a watch that outlives its ChangeNotices releases nothing.
    if (m_notices)
        m_notices->unwatchPictures(m_patient);
    m_notices = nullptr;
    m_patient = -1;
}
