#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Per-user protection of small secrets (the remembered password). The key lives in
// a file readable only by the user, outside the program folder, so a copied program
// folder does not carry a usable secret.
class SecretStore {
 public:
  // keyFile empty: the default per-user location.
  explicit SecretStore(QString keyFile = {});

  // Base64 text of nonce + ciphertext; empty on failure.
  QString Protect(const QByteArray& plain) const;
  // The plain bytes, or nothing when the text does not unprotect with this user's key.
  std::optional<QByteArray> Unprotect(const QString& protectedText) const;

  static QString DefaultKeyFile();

 private:
  std::optional<QByteArray> LoadKey(bool create) const;
  QString keyFile_;
};

}  // namespace platform
