/*
 * Makes and checks signed update packages with libsodium Ed25519. SignBytes appends the signature
 * and marker to the payload. InstallPackage checks that trailer on a mapping of the package,
 * streams the payload through a QSaveFile beside the target and commits it by rename.
 */
#include "platform/signed_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <sodium.h>

#include "platform/atomic_file.h"
#include "platform/file_size_limit.h"

namespace platform {

namespace {

// Initialises libsodium once; the static keeps the first result for every later call.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Only exactly 2*N hex digits that decode to N bytes pass, e.g. N=32 needs 64 digits.
template <size_t N>
std::optional<std::array<unsigned char, N>> FromHex(const QByteArray& hex) {
  std::array<unsigned char, N> out{};
  size_t len = 0;
  if (hex.size() != qsizetype(2 * N) ||
      sodium_hex2bin(out.data(), N, hex.constData(), size_t(hex.size()), nullptr, &len, nullptr) != 0 || len != N)
    return std::nullopt;
  return out;
}

// Executable for whoever may read it, so the new program starts like the old one.
QFileDevice::Permissions ProgramPermissions(const QString& programPath) {
  // An existing target's mode is the base; a new one starts as owner read-write, group and others
  // read.
  QFileDevice::Permissions p = QFileInfo::exists(programPath)
                                   ? QFile::permissions(programPath)
                                   : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
  p |= QFileDevice::ReadOwner | QFileDevice::ExeOwner;
  // Execute goes only to classes that may read, e.g. rw-r----- becomes rwxr-x---.
  if (p & QFileDevice::ReadGroup) p |= QFileDevice::ExeGroup;
  if (p & QFileDevice::ReadOther) p |= QFileDevice::ExeOther;
  return p;
}

}  // namespace

std::optional<PublicKey> ParsePublicKey(const QString& hex) { return FromHex<32>(hex.trimmed().toLatin1()); }

std::optional<SecretKey> ReadSecretKeyFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  while (!f.atEnd()) {
    // The first line that is neither blank nor a comment decides; a malformed one yields nothing,
    // and later lines are not tried.
    const QByteArray line = f.readLine(4096).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    return FromHex<64>(line);
  }
  return std::nullopt;
}

PublicKey PublicKeyOf(const SecretKey& sk) {
  PublicKey pk{};
  crypto_sign_ed25519_sk_to_pk(pk.data(), sk.data());
  return pk;
}

QByteArray SignBytes(const QByteArray& payload, const SecretKey& sk) {
  SodiumReady();
  QByteArray out = payload;
  unsigned char sig[kSignatureSize];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(payload.constData()),
                       size_t(payload.size()), sk.data());
  out.append(reinterpret_cast<const char*>(sig), kSignatureSize);
  // Layout InstallPackage expects: payload, then 64 signature bytes over the payload only, then
  // the 8 marker bytes.
  out.append(kPackageMagic, kMagicSize);
  return out;
}

bool SignFile(const QString& payloadPath, const QString& packagePath, const SecretKey& sk, QString* error) {
  QFile in(payloadPath);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = in.errorString();
    return false;
  }
  const QByteArray payload = in.readAll();
  QString why;
  const bool written = WriteFileAtomic(packagePath, SignBytes(payload, sk), &why);
  if (!written && error) *error = why;
  return written;
}

InstallOutcome InstallPackage(const QString& packagePath, const QString& targetPath, const PublicKey& key) {
  // What went wrong in the user's words; the files are named, the system's own text
  // (English) stays out of the message.
  const QString cannotRead = QStringLiteral("无法读取升级文件“%1”").arg(QDir::toNativeSeparators(packagePath));
  const QString cannotWrite =
      QStringLiteral("无法写入程序文件“%1”（磁盘已满或没有写入权限）").arg(QDir::toNativeSeparators(targetPath));
  const QString tooLarge = QStringLiteral("无法写入程序文件“%1”（%2）")
                               .arg(QDir::toNativeSeparators(targetPath), FileTooLargeText());
  if (!SodiumReady()) return {InstallResult::Failed, QStringLiteral("无法初始化签名校验")};
  QFile package(packagePath);
  if (!package.open(QIODevice::ReadOnly)) return {InstallResult::Failed, cannotRead};
  const qint64 size = package.size();
  // A file shorter than the 72-byte trailer cannot be signed, so it counts as a bad signature, not
  // a read failure.
  if (size < kTrailerSize) return {InstallResult::BadSignature, {}};
  // Mapped, not read: a package may be hundreds of megabytes.
  const uchar* data = package.map(0, size);
  if (!data) return {InstallResult::Failed, cannotRead};
  // E.g. a 1,000,072-byte package has a 1,000,000-byte payload, its signature at offset 1,000,000
  // and its marker at 1,000,064.
  const qint64 payloadSize = size - kTrailerSize;
  const uchar* sig = data + payloadSize;
  // The marker is checked first, so a file that is no package skips the signature check.
  if (std::memcmp(sig + kSignatureSize, kPackageMagic, kMagicSize) != 0 ||
      crypto_sign_verify_detached(sig, data, size_t(payloadSize), key.data()) != 0)
    return {InstallResult::BadSignature, {}};

  // The temporary file lies beside the program, so the final rename stays on one file
  // system and is atomic; it vanishes unless commit() renames it.
  FileSizeLimitGuard limit;
  QSaveFile out(targetPath);
  // When no temporary file can be made, open() fails instead of writing straight into the target.
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return {InstallResult::Failed, cannotWrite};
  // The guard was made before the QSaveFile, so it covers every write and tells a size-limit
  // failure from the others.
  auto failed = [&] { return InstallOutcome{InstallResult::Failed, limit.LimitReached() ? tooLarge : cannotWrite}; };
  // E.g. a 2.5 MiB payload is written in three chunks, the last of 0.5 MiB.
  constexpr qint64 kChunk = 1 << 20;
  for (qint64 pos = 0; pos < payloadSize; pos += kChunk) {
    const qint64 n = std::min(kChunk, payloadSize - pos);
    if (out.write(reinterpret_cast<const char*>(data + pos), n) != n) {
      out.cancelWriting();
      return failed();
    }
  }
  // Derived from the current target before commit renames over it.
  if (!out.setPermissions(ProgramPermissions(targetPath))) {
    out.cancelWriting();
    return failed();
  }
  // commit() ignores a failure to write out what is still buffered: flushed first.
  if (!out.flush() || !out.commit()) return failed();
  return {InstallResult::Installed, {}};
}

}  // namespace platform
