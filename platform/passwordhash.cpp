#include "passwordhash.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void startSodium()
{
    // Safe to call repeatedly; 1 means already started.
    if (sodium_init() < 0)
        throw std::runtime_error("The password library (libsodium) could not be started.");
}

} // namespace

QString hashPassword(const QString& password)
{
    startSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login stays quick and the hash stays far from brute force.
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Not enough memory to protect the password.");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    // libsodium writes "$argon2id$..." and still verifies its older "$argon2i$..." strings.
    return stored.startsWith(QLatin1String("$argon2id$")) ||
           stored.startsWith(QLatin1String("$argon2i$"));
}

bool passwordMatches(const QString& stored, const QString& password)
{
    if (stored.isNull())
        return false;
    if (!isPasswordHash(stored))
        return stored == password;
    startSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    // A damaged hash string fails here too; it never falls back to a plain comparison, or the
    // hash itself would work as a password.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) ==
           0;
}
