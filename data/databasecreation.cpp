/*
 * Builds a new embedded database file in three stages under a temporary name ending in .partial.
 * The client library's CREATE DATABASE makes an empty file, then a uniquely named QIBASE
 * connection runs the compiled-in scripts, trigger and index statements and reads back the first
 * administrator row. The file is then made owner-only and renamed to its final name. A failure at
 * any stage removes the partial file and leaves result.error set, so the final name appears only
 * for a complete file.
 */
#include "databasecreation.h"

#include "changenotices.h"
#include "databaselocation.h"
#include "firebirdenv.h"
#include "logging.h"
#include "schemaupgrade.h"
#include "sqlscript.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <ibase.h>

namespace {

// The empty database, through the client library: QIBASE only attaches.
QString createEmptyFile(const QString& path)
{
    QString quoted = path;
    // SQL string literals escape a single quote by doubling it, so a path such as /data/it's/x
    // becomes /data/it''s/x inside the quoted literal.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QByteArray sql = QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' "
                                          "PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8")
                               .arg(quoted, kEmbeddedUser, kEmbeddedPassword)
                               .toUtf8();
    ISC_STATUS_ARRAY status{};
    // CREATE DATABASE run through execute_immediate attaches to the new file and fills db, so db
    // is detached below before QIBASE opens the file.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr))
        return engineStatusText(status);
    if (isc_detach_database(status, &db))
        return engineStatusText(status);
    // An empty string means success; callers test it with isEmpty.
    return {};
}

// Fills the empty file; the administrator's row read back into result.
QString fill(const QString& path, CreatedDatabase& result)
{
    // A UUID in the connection name keeps this temporary connection apart from any other in
    // QSqlDatabase's registry, so removeDatabase below drops only this one.
    const QString name = QStringLiteral("qb-create-") + QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(path);
        db.setUserName(kEmbeddedUser);
        db.setPassword(kEmbeddedPassword);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QStringList statements = resourceStatements(QStringLiteral(":/sql/create.sql"));
            statements << resourceStatements(QStringLiteral(":/sql/captions.sql"));
            // Statements run one at a time in this order: tables and fixed rows, then captions,
            // then change-notice triggers, then indexes.
            statements << ChangeNotices::triggerStatements() << indexStatements();
            for (const QString& s : std::as_const(statements)) {
                QSqlQuery q(db);
                if (!q.exec(s)) {
                    // The first failing statement stops the run; its first 80 characters are
                    // appended so the error shows which statement failed.
                    error =
                        q.lastError().text() + QStringLiteral(" (") + s.left(80) + QLatin1Char(')');
                    break;
                }
            }
            if (error.isEmpty()) {
                QSqlQuery q(db);
                // When the script makes several administrators, the one with the lowest FInterID
                // is reported.
                if (q.exec(QStringLiteral("select FAccount, FName, FPsw from t_user where "
                                          "FIsAdmin=1 order by FInterID")) &&
                    q.next()) {
                    result.adminAccount = q.value(0).toString();
                    result.adminName = q.value(1).toString();
                    result.adminPassword = q.value(2).toString();
                } else {
                    // A script that runs but leaves no administrator row still counts as a
                    // failure, because the caller's result needs that account.
                    error = QStringLiteral("the script made no administrator");
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

CreatedDatabase createDatabase(const QString& path)
{
    CreatedDatabase result;
    // An existing file at path is never opened or overwritten; the caller gets an error instead.
    if (QFileInfo::exists(path)) {
        result.error = QStringLiteral("%1 exists already").arg(path);
        return result;
    }
    if (const QString why = prepareEmbeddedFirebird(); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    // All work happens under path.partial, so a crash or failure never leaves an incomplete file
    // under the real name.
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial); // left by a start that died half-way
    result.error = createEmptyFile(partial);
    // Each later step runs only while no error is set, so result.error keeps the first failure.
    if (result.ok())
        result.error = fill(partial, result);
    // Embedded Firebird takes any password: only the file's mode keeps others out.
    if (result.ok() &&
        !QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        result.error = QStringLiteral("cannot make %1 private").arg(partial);
    // The rename comes last, after the permissions are set, so the file is never visible under its
    // real name while others can still read it.
    if (result.ok() && !QFile::rename(partial, path))
        result.error = QStringLiteral("cannot rename %1 to %2").arg(partial, path);
    if (!result.ok()) {
        // Removing the partial file on any failure lets the next start begin afresh.
        QFile::remove(partial);
        qCWarning(lcData).noquote() << "database not created:" << result.error;
    } else {
        qCInfo(lcData).noquote() << "database created:" << path;
    }
    return result;
}
