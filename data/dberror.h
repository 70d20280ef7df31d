#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

// An error of the database engine or of a dataset operation, carrying the engine's text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message, int sqlCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode)
    {
    }
    static DbError fromSql(const QSqlError& error, const QString& context = {})
    {
        QString text = error.databaseText().trimmed();
        if (text.isEmpty())
            text = error.driverText().trimmed();
        if (text.isEmpty())
            text = context.isEmpty() ? QStringLiteral("The database reported an unknown error.")
                                     : context;
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok);
        return DbError(text, ok ? code : 0);
    }

    QString message() const { return m_message; }
    // The engine's SQLCODE: -803 duplicate key, -913 update conflict, -902 open or lock.
    int sqlCode() const { return m_sqlCode; }
    // Whether another workstation's write was in the way (a key taken first, an update
    // conflict, a deadlock or a lock conflict), which a fresh attempt may not meet.
    bool writeConflict() const
    {
        switch (m_sqlCode) {
        case -803: // a key another workstation took first
        case -913: // update conflict or deadlock
            return true;
        case -615: // lock time-out
        case -901: // lock conflict (the same code covers many unrelated faults)
            break;
        default:
            return false;
        }
        for (const char* words :
             {"deadlock", "lock conflict", "update conflict", "concurrent", "lock time-out"}) {
            if (m_message.contains(QLatin1String(words), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // Whether the connection itself is gone (server stopped or restarted, network cut), as
    // opposed to a statement the engine refused.
    bool connectionLost() const
    {
        if (m_sqlCode != -902 && m_sqlCode != -901)
            return false;
        static const char* const kLost[] = {
            "network",             // Unable to complete network request to host
            "connection shutdown", // the server ended the attachment
            "connection lost",     //
            "reading data from the connection",
            "writing data to the connection",
            "connection reset",
            "broken pipe",
        };
        for (const char* words : kLost) {
            if (m_message.contains(QLatin1String(words), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    QString m_message;
    int m_sqlCode = 0;
};
