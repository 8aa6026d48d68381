/*
 * Hashes and checks secrets in libsodium's argon2id string form, which carries its own salt and
 * cost settings, so Verify needs only the stored text. A process-wide flag picks minimum or
 * interactive cost for new hashes; stored values not in argon2id form are compared as plain text.
 */
#include "core/security/secret_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace secret_hash {

static bool g_minimum = false;

void UseMinimumCost(bool minimum) { g_minimum = minimum; }

static void Init() {
  // sodium_init may be called again and again; it returns 1 when already initialised, so only a
  // negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error(kMsgCryptoInitFailed);
}

QString Hash(const QString& plain) {
  Init();
  const QByteArray p = plain.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  const auto ops = g_minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const auto mem = g_minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str_alg(out, p.constData(), static_cast<unsigned long long>(p.size()), ops, mem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error(kMsgHashFailed);
  // The encoded hash is ASCII, so Latin-1 decoding keeps it unchanged.
  return QString::fromLatin1(out);
}

bool IsHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool Verify(const QString& stored, const QString& typed) {
  if (!IsHash(stored)) return stored == typed;
  Init();
  const QByteArray s = stored.toLatin1();
  const QByteArray p = typed.toUtf8();
  return crypto_pwhash_str_verify(s.constData(), p.constData(), static_cast<unsigned long long>(p.size())) == 0;
}

}  // namespace secret_hash
