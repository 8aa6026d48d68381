#pragma once
// Update packages: the program file followed by a 64-byte Ed25519 signature of it and
// the 8-byte marker "KSTRSIG1". Only a package signed by the publisher replaces the
// program, and it does so by one rename, so the old program stays whole until then.
// The updater's download and the program's local upgrade both install through
// InstallPackage, so a package is checked the same way whichever road it comes by.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace platform {

inline constexpr char kPackageMagic[] = "KSTRSIG1";
inline constexpr qint64 kMagicSize = 8;
inline constexpr qint64 kSignatureSize = 64;
inline constexpr qint64 kTrailerSize = kSignatureSize + kMagicSize;

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;

// 64 hex digits; empty when the text is anything else.
std::optional<PublicKey> ParsePublicKey(const QString& hex);
// A secret key file: lines starting with "#" are comments, the first other line holds
// the 128 hex digits of the key. Empty when unreadable or malformed.
std::optional<SecretKey> ReadSecretKeyFile(const QString& path);
// The public half of a secret key.
PublicKey PublicKeyOf(const SecretKey& sk);

// Writes payload + signature + marker to packagePath. False with *error on failure.
bool SignFile(const QString& payloadPath, const QString& packagePath, const SecretKey& sk, QString* error);
// The package bytes for payload (for tests and small files).
QByteArray SignBytes(const QByteArray& payload, const SecretKey& sk);

enum class InstallResult {
  Installed,     // the target file now holds the package's payload
  BadSignature,  // no marker, a truncated or wrong signature, or another signer
  Failed,        // the payload could not be put in place; the target is untouched
};

struct InstallOutcome {
  InstallResult result = InstallResult::Failed;
  QString detail;  // why, for Failed
};

// Verifies the package at packagePath with key, writes its payload (the package without
// its signature and marker) to a temporary file beside targetPath, marks it executable
// and renames it over targetPath. Nothing outside that temporary file changes before
// the rename, and nothing at all when the signature does not check out.
InstallOutcome InstallPackage(const QString& packagePath, const QString& targetPath, const PublicKey& key);

}  // namespace platform
