#include "platform/secret_store.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/atomic_file.h"

namespace platform {

SecretStore::SecretStore(QString keyFile)
    : keyFile_(keyFile.isEmpty() ? DefaultKeyFile() : std::move(keyFile)) {}

QString SecretStore::DefaultKeyFile() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Tarvex/user.key");
}

std::optional<QByteArray> SecretStore::LoadKey(bool create) const {
  if (sodium_init() < 0) return std::nullopt;
  QFile f(keyFile_);
  if (f.open(QIODevice::ReadOnly)) {
    QByteArray k = f.readAll();
    if (k.size() == crypto_secretbox_KEYBYTES) return k;
    if (!create) return std::nullopt;
  }
  if (!create) return std::nullopt;
  QByteArray k(crypto_secretbox_KEYBYTES, '\0');
  crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(k.data()));
  QDir().mkpath(QFileInfo(keyFile_).absolutePath());
  if (!WriteFileAtomic(keyFile_, k)) return std::nullopt;
  QFile::setPermissions(keyFile_, QFile::ReadOwner | QFile::WriteOwner);
  return k;
}

QString SecretStore::Protect(const QByteArray& plain) const {
  auto key = LoadKey(true);
  if (!key) return {};
  QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* n = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(n, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(n + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.constData()),
                        static_cast<unsigned long long>(plain.size()), n,
                        reinterpret_cast<const unsigned char*>(key->constData()));
  return QString::fromLatin1(out.toBase64());
}

std::optional<QByteArray> SecretStore::Unprotect(const QString& protectedText) const {
  QByteArray raw = QByteArray::fromBase64(protectedText.toLatin1());
  const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (raw.size() < overhead) return std::nullopt;
  auto key = LoadKey(false);
  if (!key) return std::nullopt;
  QByteArray plain(raw.size() - overhead, '\0');
  const auto* n = reinterpret_cast<const unsigned char*>(raw.constData());
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 n + crypto_secretbox_NONCEBYTES,
                                 static_cast<unsigned long long>(raw.size() - crypto_secretbox_NONCEBYTES), n,
                                 reinterpret_cast<const unsigned char*>(key->constData())) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace platform
