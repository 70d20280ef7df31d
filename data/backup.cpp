/*
 * Makes, verifies, lists, rotates and restores database backups through the engine's service
 * manager. makeBackup has the service write the backup into a .partial file and then restores it
 * into a scratch folder through restoreBackup. Meanwhile other threads read the source's facts
 * (row counts and a checksum over the pictures) and hash the backup file. The restored facts must
 * match the source's, and a change fingerprint taken before and after must not have moved. The
 * result is written as a JSON record beside the file before the file gets its final name, and only
 * a verified backup lets rotateBackups delete older ones. restoreBackup checks the recorded file
 * checksum, restores and validates into a scratch folder, compares facts with the record and links
 * the copy into place.
 */
#include "backup.h"

#include "firebirdenv.h"
#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <future>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <openssl/evp.h>
#define XXH_INLINE_ALL
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

// The picture columns, read in key order for the checksum.
const struct
{
    // Read in FINTERID order by readFacts, so the checksum does not depend on the order rows are
    // stored in.
    const char* table;
    // Hashed after FINTERID; each column's position goes into the header of each picture.
    const char* columns;
} pictureTables[] = {
    {"T_TOOTH", "FBIGIMAGE, FSMALLIMAGE"},
    {"T_PATIENT", "FPICTURE"},
};

// The checksums of backups and of their pictures. Backups now record XXH3-128, written with
// its name in front; a record without a name is from before and holds SHA-256, which a restore
// of that backup still checks with. Neither guards against someone who forges a backup: they
// find damage, and XXH3 finds it many times faster than SHA-256 can hash.
enum class HashKind
{
    Sha256,
    Xxh128
};
// New records and facts are hashed with this kind; an existing record keeps its own kind through
// hashKindOf.
constexpr HashKind kRecordedHash = HashKind::Xxh128;
// The prefix that marks an XXH3 checksum; any text without it is read as SHA-256.
const char kXxh128Name[] = "xxh128:";

// Any text without the prefix, the empty one included, counts as SHA-256.
HashKind hashKindOf(const QString& recorded)
{
    return recorded.startsWith(QLatin1String(kXxh128Name)) ? HashKind::Xxh128 : HashKind::Sha256;
}

// A recorded checksum with the name of its kind.
QString checksumText(const QString& recorded)
{
    // An empty checksum stays empty instead of becoming a bare prefix.
    return hashKindOf(recorded) == HashKind::Sha256 && !recorded.isEmpty()
               ? QStringLiteral("sha256:") + recorded
               : recorded;
}

// One running checksum of the kind given: only the pointer of that kind is set, the other stays
// null. Not copyable, as it owns the state it frees.
class Digest
{
public:
    explicit Digest(HashKind kind) : m_kind(kind)
    {
        if (kind == HashKind::Xxh128) {
            m_xxh = XXH3_createState();
            if (!m_xxh || XXH3_128bits_reset(m_xxh) != XXH_OK)
                throw BackupError(QStringLiteral("XXH3 is not available"));
            return;
        }
        // libcrypto uses the processor's SHA instructions.
        m_sha = EVP_MD_CTX_new();
        if (!m_sha || !EVP_DigestInit_ex(m_sha, EVP_sha256(), nullptr))
            throw BackupError(QStringLiteral("SHA-256 is not available"));
    }
    ~Digest()
    {
        XXH3_freeState(m_xxh);
        EVP_MD_CTX_free(m_sha);
    }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    HashKind kind() const { return m_kind; }
    void addData(QByteArrayView bytes)
    {
        if (m_xxh)
            XXH3_128bits_update(m_xxh, bytes.data(), size_t(bytes.size()));
        else
            EVP_DigestUpdate(m_sha, bytes.data(), size_t(bytes.size()));
    }
    // Ends the hash, so it is called once. The XXH3 value goes out in canonical (big-endian) byte
    // order with its prefix; SHA-256 goes out as bare hex, the form hashKindOf reads as SHA-256.
    QString hex()
    {
        if (m_xxh) {
            XXH128_canonical_t canonical;
            XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_xxh));
            return QLatin1String(kXxh128Name) +
                   QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(canonical.digest),
                                                  int(sizeof canonical.digest))
                                           .toHex());
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_sha, digest, &size);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
    }

private:
    HashKind m_kind;
    XXH3_state_t* m_xxh = nullptr;
    EVP_MD_CTX* m_sha = nullptr;
};

// Guesses a full disk from the engine's wording; the flag travels in BackupError so that
// makeBackup reports DiskFull rather than Error.
bool looksLikeDiskFull(const QString& text)
{
    return text.contains(QLatin1String("No space left"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("disk full"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("disk space exhausted"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("File too large"), Qt::CaseInsensitive);
}

// Builds a service parameter buffer.
class Spb
{
public:
    // The leading byte: a version tag for an attach buffer, an action code for a start buffer.
    explicit Spb(char first) { m_bytes.append(first); }
    Spb& byte(char b)
    {
        m_bytes.append(b);
        return *this;
    }
    // Attach buffers take one-byte lengths, start buffers two-byte ones.
    Spb& text(char tag, const QString& value, bool wide)
    {
        // Lengths are counted in UTF-8 bytes; a two-byte length goes low byte first, so 300 bytes
        // becomes 0x2C then 0x01.
        const QByteArray v = value.toUtf8();
        m_bytes.append(tag);
        if (wide) {
            m_bytes.append(char(v.size() & 0xff));
            m_bytes.append(char((v.size() >> 8) & 0xff));
        } else {
            m_bytes.append(char(v.size()));
        }
        m_bytes.append(v);
        return *this;
    }
    // Four bytes, least significant first: 0x01020304 goes out as 04 03 02 01.
    Spb& number(char tag, quint32 value)
    {
        m_bytes.append(tag);
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xff));
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One attachment to a service manager running one action, its output read line by line.
class Service
{
public:
    // Attaches with the user and password in a one-byte-length buffer; a failed attach throws
    // BackupError naming the service manager with the engine's text.
    explicit Service(const DatabaseAddress& address)
    {
        if (address.user.size() > 255 || address.password.size() > 255)
            throw BackupError(QStringLiteral("user name or password too long"));
        Spb spb(isc_spb_version);
        spb.byte(isc_spb_current_version)
            .text(isc_spb_user_name, address.user, false)
            .text(isc_spb_password, address.password, false);
        const QByteArray name = address.serviceManager().toUtf8();
        ISC_STATUS_ARRAY status{};
        if (isc_service_attach(status, 0, name.constData(), &m_handle, spb.bytes().size(),
                               spb.bytes().constData()))
            throw BackupError(
                QStringLiteral("%1: %2").arg(address.serviceManager(), engineStatusText(status)));
    }
    ~Service() { detach(); }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Clearing the handle keeps a later call and the destructor from detaching twice.
    void detach()
    {
        if (m_handle) {
            ISC_STATUS_ARRAY status{};
            isc_service_detach(status, &m_handle);
            m_handle = 0;
        }
    }

    // Starts the action and hands its output to line until it ends. A cancel detaches, which
    // makes the engine stop the action.
    void run(const Spb& request, const ServiceLine& line)
    {
        ISC_STATUS_ARRAY status{};
        // A failed start throws with the engine's text, flagged as disk full when that text says
        // so.
        if (isc_service_start(status, &m_handle, nullptr, request.bytes().size(),
                              request.bytes().constData()))
            throw BackupError(engineStatusText(status),
                              looksLikeDiskFull(engineStatusText(status)));
        // Each query asks for one line of output.
        const char query[] = {isc_info_svc_line};
        QStringList lastLines;
        for (;;) {
            char buffer[8192];
            if (isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof query, query,
                                  sizeof buffer, buffer)) {
                const QString text = engineStatusText(status);
                waitUntilEnded();
                throw BackupError(text, looksLikeDiskFull(text + lastLines.join(' ')));
            }
            // Any reply other than a line ends the loop, as an empty line does.
            if (buffer[0] != isc_info_svc_line)
                break;
            // Two bytes after the tag give the length, and the text follows from the fourth byte.
            const int length = isc_vax_integer(buffer + 1, 2);
            if (length == 0)
                break; // the action has ended
            const QString text = QString::fromUtf8(buffer + 3, length);
            // Only the last five lines are kept, for spotting a failure reported in the output and
            // for the disk-full guess.
            lastLines << text;
            if (lastLines.size() > 5)
                lastLines.removeFirst();
            // A callback that returns false cancels: detaching stops the action, and
            // BackupCancelled unwinds the caller.
            if (line && !line(text)) {
                detach();
                throw BackupCancelled{};
            }
        }
        // The action has finished before its last lines are searched for an error.
        waitUntilEnded();
        // Older engines report a failed action only in its output.
        for (const QString& l : lastLines)
            if (l.contains(QLatin1String("ERROR:")))
                throw BackupError(lastLines.join(QLatin1Char('\n')),
                                  looksLikeDiskFull(lastLines.join(' ')));
    }

private:
    // The engine's service thread may still be finishing after the last line or an error; a
    // detach or an exit then races with it (seen as a crash after a full disk).
    void waitUntilEnded()
    {
        // Polls every 10 ms for at most 3000 tries (about 30 seconds); returns at once when the
        // query fails or the reply says the action is not running.
        const char query[] = {isc_info_svc_running};
        for (int i = 0; i < 3000; ++i) {
            ISC_STATUS_ARRAY status{};
            char buffer[16];
            if (isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof query, query,
                                  sizeof buffer, buffer) ||
                buffer[0] != isc_info_svc_running || isc_vax_integer(buffer + 1, 4) == 0)
                return;
            QThread::msleep(10);
        }
    }

    isc_svc_handle m_handle = 0;
};

// Hashes the file in 1 MiB chunks; goOn is asked after each chunk, so a cancel takes effect within
// one chunk. Failing to open or read throws BackupError naming the file.
QString fileChecksum(const QString& path, HashKind kind, const std::function<bool()>& goOn = {})
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    Digest hash(kind);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            throw BackupError(QStringLiteral("%1: %2").arg(path, f.errorString()));
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        if (goOn && !goOn())
            throw BackupCancelled{};
    }
    return hash.hex();
}

// A folder of this user (or root) that no one else may write; made 0700 when missing.
void requirePrivateFolder(const QString& folder)
{
    // Permissions are set only on a folder made here; an existing folder is checked but not
    // changed.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            throw BackupError(QStringLiteral("cannot make the backup folder %1").arg(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder is refused as not a folder.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw BackupError(QStringLiteral("the backup folder %1 is not a folder").arg(folder));
    // The owner must be this user or root, and neither group nor others may write it.
    if ((st.st_uid != ::getuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)))
        throw BackupError(
            QStringLiteral("others can write the backup folder %1; choose a folder of your own")
                .arg(folder));
}

QString recordPath(const QString& backupFile)
{
    return backupFile + QStringLiteral(".json");
}

// QSaveFile without a direct-write fallback makes the record appear whole or not at all, readable
// by its owner only. Sizes go in as doubles because JSON numbers are doubles; a ResourceError is
// passed on as a full disk.
void writeRecord(const BackupEntry& e)
{
    QJsonObject o;
    o[QStringLiteral("taken")] = e.taken.toUTC().toString(Qt::ISODate);
    o[QStringLiteral("size")] = double(e.size);
    o[QStringLiteral("databaseSize")] = double(e.databaseSize);
    o[QStringLiteral("state")] =
        e.state == BackupState::Verified ? QStringLiteral("verified") : QStringLiteral("failed");
    o[QStringLiteral("reason")] = e.reason;
    o[QStringLiteral("fileChecksum")] = e.fileChecksum;
    o[QStringLiteral("facts")] = e.facts.toJson();
    QSaveFile f(recordPath(e.file));
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw BackupError(QStringLiteral("%1: %2").arg(recordPath(e.file), f.errorString()),
                          f.error() == QFileDevice::ResourceError);
}

// Forces what was written to path (a file or a folder's entries) onto the disk.
void syncToDisk(const QString& path)
{
    // Read-only opening serves folders too; syncing a folder makes a rename or a new entry in it
    // last.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        throw BackupError(
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))),
            err == ENOSPC);
    }
    ::close(fd);
}

// False when the record is missing, not a JSON object, or has no valid time; e may already be
// partly filled then, and listBackups sets state, time and reason itself.
bool readRecord(const QString& backupFile, BackupEntry& e)
{
    QFile f(recordPath(backupFile));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 1 MiB of the record.
    const QJsonObject o = QJsonDocument::fromJson(f.read(1 << 20)).object();
    if (o.isEmpty())
        return false;
    e.taken = QDateTime::fromString(o[QStringLiteral("taken")].toString(), Qt::ISODate);
    e.size = qint64(o[QStringLiteral("size")].toDouble());
    e.databaseSize = qint64(o[QStringLiteral("databaseSize")].toDouble());
    // Any state other than "verified" reads as Failed.
    e.state = o[QStringLiteral("state")].toString() == QLatin1String("verified")
                  ? BackupState::Verified
                  : BackupState::Failed;
    e.reason = o[QStringLiteral("reason")].toString();
    e.fileChecksum = o[QStringLiteral("fileChecksum")].toString();
    e.facts = DatabaseFacts::fromJson(o[QStringLiteral("facts")].toObject());
    return e.taken.isValid();
}

// Maps a service's phase onto a part of the progress bar.
BackupProgress phase(const BackupProgress& progress, int from, int to)
{
    // Maps 0..100 of a phase onto from..to: phase(p, 45, 100) at 50 gives 45 + 55 * 50 / 100 = 72.
    // Without a callback it always goes on.
    return [=](int percent, const QString& what) {
        return !progress || progress(from + (to - from) * qBound(0, percent, 100) / 100, what);
    };
}

// The output of a service as progress: the size of a growing file against an expected size.
ServiceLine fileGrowth(const BackupProgress& progress, const QString& file, qint64 expected,
                       const QString& what)
{
    // The line's text is ignored; each line only triggers a look at the file's size. Expecting 200
    // MB with 150 MB written gives 75; it stays at 99 at most, and an unknown size shows 50.
    return [=](const QString&) {
        const qint64 now = QFileInfo(file).size();
        return !progress ||
               progress(expected > 0 ? int(qMin<qint64>(99, now * 100 / expected)) : 50, what);
    };
}

// The file named with ".engine" appended goes as well.
void removeDatabaseFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".engine"));
}

} // namespace

// No host, so serviceManager and connectString take their local forms.
DatabaseAddress DatabaseAddress::embedded(const QString& path)
{
    DatabaseAddress a;
    a.database = path;
    return a;
}

// Host "db" with port 3051 gives "db/3051:service_mgr"; without a port, "db:service_mgr".
QString DatabaseAddress::serviceManager() const
{
    if (host.isEmpty())
        return QStringLiteral("service_mgr");
    return port ? QStringLiteral("%1/%2:service_mgr").arg(host).arg(port)
                : QStringLiteral("%1:service_mgr").arg(host);
}

// The same pattern with the database path after the colon.
QString DatabaseAddress::connectString() const
{
    if (host.isEmpty())
        return database;
    return port ? QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(database)
                : QStringLiteral("%1:%2").arg(host, database);
}

// An embedded address carries no user or password.
DatabaseAddress DatabaseAddress::of(const DatabaseLocation& location)
{
    if (!location.isServer())
        return embedded(location.database);
    DatabaseAddress a;
    a.host = location.host;
    a.port = location.port;
    a.database = location.database;
    a.user = location.user;
    a.password = location.password;
    return a;
}

// Everything but the database name; makeBackup passes an empty name, which restoreBackup takes as
// a verification.
DatabaseAddress DatabaseAddress::other(const QString& name) const
{
    DatabaseAddress a = *this;
    a.database = name;
    return a;
}

QString DatabaseFacts::describe() const
{
    QStringList lines;
    for (auto it = rowCounts.cbegin(); it != rowCounts.cend(); ++it)
        lines << QStringLiteral("%1: %2 rows").arg(it.key()).arg(it.value());
    lines << QStringLiteral("pictures: %1, checksum %2")
                 .arg(pictures)
                 .arg(checksumText(pictureChecksum));
    return lines.join(QLatin1Char('\n'));
}

// Empty when nothing differs; otherwise only the first difference. Tables are compared in name
// order over both sets, and a table missing on one side counts -1, e.g. "X has -1 rows, expected
// 5".
QString DatabaseFacts::differenceFrom(const DatabaseFacts& o) const
{
    QSet<QString> tables(rowCounts.keyBegin(), rowCounts.keyEnd());
    for (auto it = o.rowCounts.keyBegin(); it != o.rowCounts.keyEnd(); ++it)
        tables.insert(*it);
    QStringList sorted(tables.begin(), tables.end());
    sorted.sort();
    for (const QString& t : sorted)
        if (rowCounts.value(t, -1) != o.rowCounts.value(t, -1))
            return QStringLiteral("%1 has %2 rows, expected %3")
                .arg(t)
                .arg(rowCounts.value(t, -1))
                .arg(o.rowCounts.value(t, -1));
    if (pictures != o.pictures || pictureChecksum != o.pictureChecksum)
        return QStringLiteral("the pictures' bytes differ (%1 pictures, checksum %2; expected %3, "
                              "%4)")
            .arg(pictures)
            .arg(checksumText(pictureChecksum))
            .arg(o.pictures)
            .arg(checksumText(o.pictureChecksum));
    return {};
}

// Counts are stored as doubles, the only number JSON has.
QJsonObject DatabaseFacts::toJson() const
{
    QJsonObject counts;
    for (auto it = rowCounts.cbegin(); it != rowCounts.cend(); ++it)
        counts[it.key()] = double(it.value());
    return {{QStringLiteral("rowCounts"), counts},
            {QStringLiteral("pictures"), double(pictures)},
            {QStringLiteral("pictureChecksum"), pictureChecksum}};
}

DatabaseFacts DatabaseFacts::fromJson(const QJsonObject& o)
{
    DatabaseFacts f;
    const QJsonObject counts = o[QStringLiteral("rowCounts")].toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        f.rowCounts[it.key()] = qint64(it.value().toDouble());
    f.pictures = qint64(o[QStringLiteral("pictures")].toDouble());
    f.pictureChecksum = o[QStringLiteral("pictureChecksum")].toString();
    return f;
}

namespace {

// Runs body on a connection of its own to address, in one read transaction; a failure names
// the database.
template <class Body> void withConnection(const DatabaseAddress& address, const Body& body)
{
    // A unique connection name lets readFacts and changeFingerprint run on several threads at
    // once.
    const QString name = QStringLiteral("facts-%1").arg(QUuid::createUuid().toString());
    // Rethrown once the connection is gone: Qt removes a connection only when no handle to it
    // is left.
    std::exception_ptr failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(address.connectString());
        db.setUserName(address.user);
        db.setPassword(address.password);
        // Builds the error from the connect string and the engine's own text, or Qt's when the
        // engine gave none, and closes the connection first.
        const auto fail = [&](const QSqlError& e) {
            const QString text = QStringLiteral("%1: %2").arg(
                address.connectString(),
                e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed());
            db.close();
            return BackupError(text);
        };
        // Any exception is held so that the QSqlDatabase handle is gone before removeDatabase
        // runs.
        try {
            if (!db.open())
                throw fail(db.lastError());
            db.transaction();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            body(q, fail);
            // The query's result is released before the transaction ends; the rollback writes
            // nothing.
            q.finish();
            db.rollback();
        } catch (...) {
            failure = std::current_exception();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

// The size on disk as page size times page count, read from the monitoring table.
qint64 databaseSize(const DatabaseAddress& address)
{
    qint64 size = 0;
    withConnection(address, [&](QSqlQuery& q, const auto& fail) {
        if (!q.exec(QStringLiteral("select mon$page_size * mon$pages from mon$database")) ||
            !q.next())
            throw fail(q.lastError());
        size = q.value(0).toLongLong();
    });
    return size;
}

namespace {

// The database's own tables, from the engine's catalogue.
template <class Fail> QStringList userTables(QSqlQuery& q, const Fail& fail)
{
    // User tables only: a system flag of 0 or null, and no views.
    if (!q.exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where "
                               "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null")))
        throw fail(q.lastError());
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    return tables;
}

// A name from the catalogue, quoted as an identifier.
QString quotedIdentifier(QString name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The facts, read until stop is set (then BackupCancelled).
DatabaseFacts readFacts(const DatabaseAddress& address, const std::atomic<bool>* stop,
                        HashKind kind = kRecordedHash)
{
    DatabaseFacts facts;
    // One snapshot for every count and picture.
    withConnection(address, [&](QSqlQuery& q, const auto& fail) {
        const QStringList tables = userTables(q, fail);
        for (const QString& t : tables) {
            if (!q.exec(QStringLiteral("select count(*) from %1").arg(quotedIdentifier(t))) ||
                !q.next())
                throw fail(q.lastError());
            facts.rowCounts[t] = q.value(0).toLongLong();
        }
        Digest hash(kind);
        for (const auto& p : pictureTables) {
            // A picture table absent from this database is skipped and adds no pictures.
            if (!tables.contains(QLatin1String(p.table)))
                continue;
            if (!q.exec(QStringLiteral("select FINTERID, %1 from %2 order by FINTERID")
                            .arg(QLatin1String(p.columns), QLatin1String(p.table))))
                throw fail(q.lastError());
            // Column 0 is FINTERID, so picture columns start at 1.
            const int columns = q.record().count();
            while (q.next()) {
                for (int c = 1; c < columns; ++c) {
                    const QByteArray bytes = q.value(c).toByteArray();
                    // An empty or null picture neither counts nor changes the hash.
                    if (bytes.isEmpty())
                        continue;
                    ++facts.pictures;
                    // The head names table, key, column and length before the bytes, e.g.
                    // "T_PATIENT.42.1:1024;", so bytes moved from one picture to another still
                    // change the checksum.
                    const QByteArray head = QStringLiteral("%1.%2.%3:%4;")
                                                .arg(QLatin1String(p.table))
                                                .arg(q.value(0).toLongLong())
                                                .arg(c)
                                                .arg(bytes.size())
                                                .toLatin1();
                    hash.addData(head);
                    hash.addData(bytes);
                }
                // Checked once per row, not per picture.
                if (stop && *stop)
                    throw BackupCancelled{};
            }
        }
        // With no pictures this is the hash of no input.
        facts.pictureChecksum = hash.hex();
    });
    return facts;
}

// Every committed change leaves a trace here without reading a picture: a table's row count
// and a sum over its rows of a hash of where each row lies and which transaction wrote it (an
// update writes a new version, so its transaction number changes).
QMap<QString, QString> changeFingerprint(const DatabaseAddress& address)
{
    // Each table maps to "count/sum", compared as text between the two readings.
    QMap<QString, QString> print;
    withConnection(address, [&](QSqlQuery& q, const auto& fail) {
        const QStringList tables = userTables(q, fail);
        for (const QString& t : tables) {
            // bin_and with 4294967295 keeps each row's hash to its low 32 bits before the sum.
            if (!q.exec(QStringLiteral("select count(*), sum(bin_and(hash(rdb$db_key || '/' || "
                                       "rdb$record_version), 4294967295)) from %1")
                            .arg(quotedIdentifier(t))) ||
                !q.next())
                throw fail(q.lastError());
            print[t] =
                QStringLiteral("%1/%2").arg(q.value(0).toLongLong()).arg(q.value(1).toLongLong());
        }
    });
    return print;
}

} // namespace

// No stop flag, and hashed with kRecordedHash.
DatabaseFacts readDatabaseFacts(const DatabaseAddress& address)
{
    return readFacts(address, nullptr);
}

// The engine writes the file at that path on the machine it runs on; makeBackup checks that this
// computer sees it.
void serviceBackup(const DatabaseAddress& db, const QString& backupFile, const ServiceLine& line)
{
    Service service(db);
    Spb request(isc_action_svc_backup);
    request.text(isc_spb_dbname, db.database, true)
        .text(isc_spb_bkp_file, backupFile, true)
        // Collecting garbage is the sweep's work; here it only slows the backup down.
        .number(isc_spb_options, isc_spb_bkp_no_garbage_collect)
        .byte(isc_spb_verbose);
    service.run(request, line);
}

// Creates target.database from the backup, with output passed line by line to line.
void serviceRestore(const DatabaseAddress& target, const QString& backupFile,
                    const ServiceLine& line)
{
    Service service(target);
    Spb request(isc_action_svc_restore);
    request.text(isc_spb_bkp_file, backupFile, true)
        .text(isc_spb_dbname, target.database, true)
        .number(isc_spb_options, isc_spb_res_create)
        .byte(isc_spb_verbose);
    service.run(request, line);
}

// Every line is kept and also passed to line, whose false still cancels. The report fails unless
// it says "Validation finished" and has no "ERRORS found".
QString serviceValidate(const DatabaseAddress& db, const ServiceLine& line)
{
    Service service(db);
    Spb request(isc_action_svc_validate);
    request.text(isc_spb_dbname, db.database, true);
    QStringList report;
    service.run(request, [&](const QString& l) {
        report << l;
        return !line || line(l);
    });
    const QString text = report.join(QLatin1Char('\n'));
    // A clean table ends in "is ok"; a damaged one says how many errors were found.
    if (text.contains(QLatin1String("ERRORS found"), Qt::CaseInsensitive) ||
        !text.contains(QLatin1String("Validation finished")))
        throw BackupError(QStringLiteral("the validation found damage:\n%1").arg(text));
    return text;
}

// Only regular .fbk files, links excluded, which takes in .failed.fbk and leaves out .partial. A
// file without a usable record counts as Failed with its modification time; size always comes from
// the file. Sorted newest first.
QList<BackupEntry> listBackups(const QString& folder)
{
    QList<BackupEntry> list;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.fbk")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& fi : files) {
        BackupEntry e;
        e.file = fi.absoluteFilePath();
        if (!readRecord(e.file, e)) {
            e.state = BackupState::Failed;
            e.taken = fi.lastModified();
            e.reason = QStringLiteral("no record of its verification");
        }
        e.size = fi.size();
        list << e;
    }
    std::sort(list.begin(), list.end(),
              [](const BackupEntry& a, const BackupEntry& b) { return a.taken > b.taken; });
    return list;
}

// Reports through the outcome instead of throwing: a cancel, a full disk or another error each set
// its kind, and the partial file is removed on those paths.
BackupOutcome makeBackup(const DatabaseAddress& db, const QString& folderIn, const QDateTime& now,
                         qint64 databaseSize, const BackupProgress& progress, bool rotate)
{
    BackupOutcome out;
    // Made absolute so the record and the final names do not depend on the working folder.
    const QString folder = QDir(folderIn).absolutePath();
    QString partial;
    try {
        requirePrivateFolder(folder);
        // A second backup within the same second (the safety backup before a restore) takes
        // the next free name.
        const QString stem = QDir(folder).filePath(
            QStringLiteral("quillbrook-%1").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QString base;
        // Tries the stem, then stem-2 up to stem-99; a name is free only when no final, failed or
        // partial file of it exists.
        for (int n = 1; n < 100 && base.isEmpty(); ++n) {
            const QString candidate = n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
            if (!QFileInfo::exists(candidate + QStringLiteral(".fbk")) &&
                !QFileInfo::exists(candidate + QStringLiteral(".failed.fbk")) &&
                !QFileInfo::exists(candidate + QStringLiteral(".fbk.partial")))
                base = candidate;
        }
        if (base.isEmpty())
            throw BackupError(
                QStringLiteral("too many backups of %1 in %2").arg(now.toString(), folder));
        partial = base + QStringLiteral(".fbk.partial");
        // The backup and its scratch restore each take about the database's size. Checked
        // first: the embedded engine's service thread has been seen to crash the process at
        // its end after running out of space.
        const qint64 sizeNow = db.host.isEmpty() ? QFileInfo(db.database).size() : databaseSize;
        // Needs twice the size plus 1 MiB: a 500 MiB database needs 1001 MiB. An invalid storage
        // info skips the check.
        const QStorageInfo space(folder);
        if (space.isValid() && space.bytesAvailable() < 2 * sizeNow + (1 << 20))
            throw BackupError(QStringLiteral("%1 MB free in %2, %3 MB needed")
                                  .arg(space.bytesAvailable() >> 20)
                                  .arg(folder)
                                  .arg((2 * sizeNow + (1 << 20)) >> 20),
                              true);
        // 0% is shown before the fingerprint, which reads every table.
        if (progress && !progress(0, QStringLiteral("reading the database")))
            throw BackupCancelled{};
        // The source's facts are read while the engine finishes the backup (it waits for the
        // disk to take the file) and restores it; a change committed from the start of the
        // backup to the end of that reading shows in the fingerprint taken before and after.
        const QMap<QString, QString> before = changeFingerprint(db);
        // stop tells readFacts and fileChecksum on their threads to give up; the guard sets it and
        // waits on both futures on every way out, since their lambdas use locals of this frame.
        std::atomic<bool> stop = false;
        std::future<DatabaseFacts> reading;
        std::future<QString> hashing;
        const auto finish = qScopeGuard([&] {
            stop = true;
            if (hashing.valid())
                hashing.wait();
            if (reading.valid())
                reading.wait();
        });
        // Starts the source reading once, on the constraints line or at the check phase, whichever
        // comes first.
        const auto startReading = [&] {
            if (!reading.valid())
                reading = std::async(std::launch::async, [&] { return readFacts(db, &stop); });
        };
        // Writing takes 5 to 45% of the bar, measured against databaseSize.
        const ServiceLine growth = fileGrowth(phase(progress, 5, 45), partial, databaseSize,
                                              QStringLiteral("writing the backup"));
        serviceBackup(db, partial, [&](const QString& line) {
            // The data is all written: what follows is the catalogue and the wait for the disk.
            if (line.contains(QLatin1String("writing table constraints")))
                startReading();
            return growth(line);
        });
        // A server writes on its own machine, so a file absent here means the folder is not shared
        // under the same path.
        if (!QFileInfo::exists(partial))
            throw BackupError(QStringLiteral("the server wrote the backup into %1 on its own "
                                             "machine, which this computer does not see under "
                                             "that name; choose a folder both see at the same "
                                             "path, or back up on the server machine")
                                  .arg(folder));
        // Nothing else may write the backup between here and its record.
        QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // The backup's size is taken from the partial file before renaming.
        BackupEntry e;
        e.taken = now;
        e.size = QFileInfo(partial).size();
        e.databaseSize = databaseSize;
        QString failure;
        // Failures here other than a full disk make a kept Failed backup instead of an error; a
        // full disk and a cancel go to the outer handlers.
        try {
            const BackupProgress check = phase(progress, 45, 100);
            if (!check(0, QStringLiteral("checking the backup")))
                throw BackupCancelled{};
            startReading();
            // The file's checksum is taken while the engine restores the backup: both read the
            // same bytes, mostly from the page cache.
            hashing = std::async(std::launch::async, [&] {
                return fileChecksum(partial, kRecordedHash, [&] { return !stop; });
            });
            // An empty database name makes restoreBackup verify: restore into scratch beside the
            // backup, validate and discard.
            e.facts = restoreBackup(partial, db.other({}), check);
            // get() rethrows the checksum thread's failure here.
            e.fileChecksum = hashing.get();
            const DatabaseFacts source = reading.get();
            // Taken after the source reading ended, so a commit at any point during the backup or
            // the reading shows.
            if (changeFingerprint(db) != before)
                throw BackupError(
                    QStringLiteral("the database changed while it was backed up; back up again"));
            if (const QString diff = e.facts.differenceFrom(source); !diff.isEmpty())
                failure = QStringLiteral("the restored backup differs: %1").arg(diff);
            // The record keeps the source's facts, hashed with kRecordedHash, which a later
            // restore compares against.
            e.facts = source;
        } catch (const BackupError& err) {
            if (err.diskFull())
                throw;
            failure = err.message();
        }

        // A verified backup is named .fbk and a failed one .failed.fbk, both with a record.
        if (failure.isEmpty()) {
            e.state = BackupState::Verified;
            e.file = base + QStringLiteral(".fbk");
            out.kind = BackupOutcome::Verified;
            out.message = e.facts.describe();
        } else {
            e.state = BackupState::Failed;
            e.reason = failure;
            e.file = base + QStringLiteral(".failed.fbk");
            out.kind = BackupOutcome::Failed;
            out.message = failure;
            qCWarning(lcData).noquote() << "backup failed verification:" << failure;
        }
        // On the disk before it counts: rotation may delete older backups on the strength of
        // this one, and a power cut must not leave only a cached copy.
        syncToDisk(partial);
        // The record comes first: a backup file never lies there without one.
        writeRecord(e);
        // A failed rename removes the record, so no record lies there without its file.
        if (!QFile::rename(partial, e.file)) {
            QFile::remove(recordPath(e.file));
            throw BackupError(QStringLiteral("cannot name the backup %1").arg(e.file));
        }
        // Syncing the folder makes the rename and the record last.
        syncToDisk(folder);
        out.entry = e;
        // Only a newer verified backup lets older ones go.
        if (rotate && out.kind == BackupOutcome::Verified)
            rotateBackups(folder, now);
        if (progress)
            progress(100, QStringLiteral("done"));
        return out;
    } catch (const BackupCancelled&) {
        out.kind = BackupOutcome::Cancelled;
        out.message = QStringLiteral("cancelled");
    } catch (const BackupError& err) {
        // Also counted full when under 64 KiB remain, whatever the error said.
        const bool full = err.diskFull() || (QStorageInfo(folder).isValid() &&
                                             QStorageInfo(folder).bytesAvailable() < 64 * 1024);
        out.kind = full ? BackupOutcome::DiskFull : BackupOutcome::Error;
        out.message = err.message();
        qCWarning(lcData).noquote() << "backup into" << folder << "failed:" << err.message();
    }
    // Set only once a name was chosen; after a success the file has already been renamed.
    if (!partial.isEmpty())
        QFile::remove(partial);
    return out;
}

DatabaseFacts restoreBackup(const QString& backupFile, const DatabaseAddress& targetIn,
                            const BackupProgress& progress)
{
    // Restored into a private scratch folder beside the target (or beside the backup when no
    // target is named: a verification), validated, then moved into place.
    const bool verifying = targetIn.database.isEmpty();
    // An empty target means a verification, so no path is made for it.
    const QString target = verifying ? QString() : QFileInfo(targetIn.database).absoluteFilePath();
    // Refuses to overwrite an existing database.
    if (!verifying && QFileInfo::exists(target))
        throw BackupError(QStringLiteral("%1 already exists; restore into a new file").arg(target));
    if (!QFileInfo::exists(backupFile))
        throw BackupError(QStringLiteral("%1 does not exist").arg(backupFile));

    BackupEntry record;
    const bool recorded = readRecord(backupFile, record);
    // The file checksum is checked only for a real restore whose record holds one, with the kind
    // the record names; a verification hashes the file in makeBackup instead.
    if (!verifying && recorded && !record.fileChecksum.isEmpty()) {
        if (progress && !progress(0, QStringLiteral("checking the backup")))
            throw BackupCancelled{};
        if (fileChecksum(backupFile, hashKindOf(record.fileChecksum)) != record.fileChecksum)
            throw BackupError(QStringLiteral("the backup %1 is damaged: its bytes differ from "
                                             "those written at the backup")
                                  .arg(backupFile));
    }

    // The scratch folder lies beside the target, on the same file system, so link() below can name
    // the copy there; QTemporaryDir removes it and its content on return.
    QTemporaryDir scratch(
        (verifying ? QFileInfo(backupFile).absolutePath() : QFileInfo(target).absolutePath()) +
        QStringLiteral("/.restore-XXXXXX"));
    if (!scratch.isValid())
        throw BackupError(
            QStringLiteral("cannot make a scratch folder: %1").arg(scratch.errorString()), true);
    const QString file = scratch.filePath(QStringLiteral("restore.fdb"));
    // The same host and credentials as the target, with the scratch file as database.
    const DatabaseAddress restored = targetIn.other(file);
    try {
        // The engine's own page cache: a larger one measured slower for the validation and
        // the reading that follow, which each pass over every page once.
        serviceRestore(restored, backupFile,
                       fileGrowth(phase(progress, 10, 70), file,
                                  qMax(record.databaseSize, QFileInfo(backupFile).size()),
                                  QStringLiteral("restoring")));
        // Restoring takes 10 to 70% of the bar, measured against the larger of the recorded
        // database size and the backup's size.
        if (progress && !progress(70, QStringLiteral("validating")))
            throw BackupCancelled{};
        // The restored copy's facts are read while the engine validates it.
        std::atomic<bool> stopReading = false;
        // Taken the way the record's were, when there is one.
        const HashKind kind = recorded ? hashKindOf(record.facts.pictureChecksum) : kRecordedHash;
        // Reads the copy's facts on another thread while it is validated; the guard stops and
        // waits for it on every way out.
        std::future<DatabaseFacts> reading =
            std::async(std::launch::async, [&] { return readFacts(restored, &stopReading, kind); });
        const auto finishReading = qScopeGuard([&] {
            stopReading = true;
            if (reading.valid())
                reading.wait();
        });
        // Throws when damage is found, which ends the reading through the guard.
        serviceValidate(restored);
        if (progress && !progress(85, QStringLiteral("comparing")))
            throw BackupCancelled{};
        const DatabaseFacts facts = reading.get();
        if (!verifying && recorded)
            if (const QString diff = facts.differenceFrom(record.facts); !diff.isEmpty())
                throw BackupError(
                    QStringLiteral("the backup %1 is damaged: %2").arg(backupFile, diff));
        if (!verifying) {
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // link() refuses an existing target where rename() would replace it.
            if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()))
                throw BackupError(QStringLiteral("cannot create %1: %2")
                                      .arg(target, QString::fromLocal8Bit(strerror(errno))));
        }
        // After link() the database stays under the target name; only the scratch name and its
        // ".engine" file are removed.
        removeDatabaseFile(file);
        return facts;
    } catch (...) {
        removeDatabaseFile(file);
        throw;
    }
}

// Keeps the newest verified backup of each of the 7 latest days, 4 latest ISO weeks and 12 latest
// months that have one, and returns every other verified backup. Failed backups and those taken
// after now are never returned.
QStringList backupsToRotate(const QList<BackupEntry>& backups, const QDateTime& now)
{
    QList<BackupEntry> verified;
    for (const BackupEntry& e : backups)
        if (e.state == BackupState::Verified && e.taken <= now)
            verified << e;
    std::sort(verified.begin(), verified.end(),
              [](const BackupEntry& a, const BackupEntry& b) { return a.taken > b.taken; });
    QSet<QString> keep;
    const auto keepNewestPer = [&](int periods, const std::function<qint64(const QDate&)>& key) {
        QSet<qint64> seen;
        for (const BackupEntry& e : verified) {
            const qint64 k = key(e.taken.date());
            if (seen.contains(k))
                continue;
            // Periods count only when a backup falls in them, so a day without one does not use up
            // a slot.
            if (seen.size() == periods)
                break;
            seen.insert(k);
            keep.insert(e.file);
        }
    };
    keepNewestPer(7, [](const QDate& d) { return d.toJulianDay(); });
    // Keyed by ISO week and its own year, so days around the new year that share a week share a
    // key.
    keepNewestPer(4, [](const QDate& d) {
        int year = 0;
        const int week = d.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    keepNewestPer(12, [](const QDate& d) { return qint64(d.year()) * 100 + d.month(); });
    QStringList drop;
    for (const BackupEntry& e : verified)
        if (!keep.contains(e.file))
            drop << e.file;
    return drop;
}

// Due unless some verified backup is younger than maxAgeHours; one dated after now counts as
// young.
bool backupDue(const QList<BackupEntry>& backups, const QDateTime& now, int maxAgeHours)
{
    for (const BackupEntry& e : backups)
        if (e.state == BackupState::Verified && e.taken.secsTo(now) < qint64(maxAgeHours) * 3600)
            return false;
    return true;
}

// Removes each dropped backup with its record and returns their names; a failed removal is not
// reported.
QStringList rotateBackups(const QString& folder, const QDateTime& now)
{
    const QStringList drop = backupsToRotate(listBackups(folder), now);
    for (const QString& f : drop) {
        QFile::remove(f);
        QFile::remove(recordPath(f));
    }
    return drop;
}

QString BackupSettings::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("backups"));
}

namespace {

QString settingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("backup.ini"));
}

} // namespace

// maxAgeHours defaults to 24 and is at least 1.
BackupSettings BackupSettings::load()
{
    const QSettings s(settingsFile(), QSettings::IniFormat);
    BackupSettings b;
    b.folder = s.value(QStringLiteral("folder"), defaultFolder()).toString();
    b.maxAgeHours = qMax(1, s.value(QStringLiteral("maxAgeHours"), 24).toInt());
    return b;
}

void BackupSettings::save() const
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue(QStringLiteral("folder"), folder);
    s.setValue(QStringLiteral("maxAgeHours"), maxAgeHours);
}

// Returns an error text, empty on success; rename replaces an existing database file in one step
// when both paths lie on the same file system.
QString swapInRestored(const QString& restored, const QString& database)
{
    if (!QFileInfo(restored).isFile())
        return QStringLiteral("%1 does not exist").arg(restored);
    if (::rename(QFile::encodeName(restored).constData(),
                 QFile::encodeName(database).constData()) != 0)
        return QStringLiteral("%1: %2").arg(database, QString::fromLocal8Bit(strerror(errno)));
    return {};
}
