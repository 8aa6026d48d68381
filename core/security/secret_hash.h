#pragma once
#include <QString>

// argon2id hashes (libsodium's string form) for the administrator password and the
// security answers.
namespace secret_hash {

// Tests may lower the cost; the program always uses the interactive settings.
void UseMinimumCost(bool minimum);

QString Hash(const QString& plain);
bool IsHash(const QString& stored);
// A stored value that is not a hash is compared as typed (older databases).
bool Verify(const QString& stored, const QString& typed);

}  // namespace secret_hash
