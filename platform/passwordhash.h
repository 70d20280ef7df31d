#pragma once

#include <QString>

// Account passwords are kept as Argon2id hash strings (libsodium's crypto_pwhash_str format),
// never as the typed text. Rows written before hashing still hold plain text; they are
// recognised and converted by the caller at the next successful login.

// A new salted hash of password (its UTF-8 bytes). Throws std::runtime_error when libsodium
// cannot start or runs out of memory.
QString hashPassword(const QString& password);

// Whether stored is a hash string rather than a plain password of an older database.
bool isPasswordHash(const QString& stored);

// Whether password is the one stored: checked against the hash, or compared exactly (no
// blanks trimmed, case kept) with a plain stored text. A null stored value matches nothing.
bool passwordMatches(const QString& stored, const QString& password);
