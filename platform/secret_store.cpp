#include "platform/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/file_size_limit.h"


namespace platform {

SecretStore::SecretStore(QString keyFile)
    : keyFile_(keyFile.isEmpty() ? DefaultKeyFile() : std::move(keyFile)) {}

QString SecretStore::DefaultKeyFile() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Tarvex/user.key");
}

namespace {

// The key folder is the user's alone: created 0700, and tightened when we own it.
bool PrepareKeyFolder(const QString& dir) {
  const QByteArray d = QFile::encodeName(dir);
  if (!QDir().mkpath(QFileInfo(dir).absolutePath())) return false;
  if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 07777) == 0700 || ::chmod(d.constData(), 0700) == 0;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

enum class KeyRead { Ok, Missing, Refused };

// A key file that others could read or that another user owns is never used; a loose
// one of ours is tightened first.
KeyRead ReadKeyFile(const QByteArray& path, QByteArray* key) {
  Fd f(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (f.fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Refused;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return KeyRead::Refused;
  if ((st.st_mode & 077) != 0 && ::fchmod(f.fd, 0600) != 0) return KeyRead::Refused;
  QByteArray k(crypto_secretbox_KEYBYTES + 1, '\0');
  const ssize_t n = ::read(f.fd, k.data(), static_cast<size_t>(k.size()));
  if (n != crypto_secretbox_KEYBYTES) return KeyRead::Missing;  // unusable: made anew
  k.resize(crypto_secretbox_KEYBYTES);
  *key = k;
  return KeyRead::Ok;
}

// 0600 from the first byte whatever the umask: created exclusively with that mode,
// never through a link or over another file.
bool CreateKeyFile(const QByteArray& path, const QByteArray& key) {
  FileSizeLimitGuard limit;  // a limit smaller than the key fails the write, as a full disk would
  Fd f(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (f.fd < 0) return false;
  bool ok = ::fchmod(f.fd, 0600) == 0 &&
            ::write(f.fd, key.constData(), static_cast<size_t>(key.size())) == key.size() && ::fsync(f.fd) == 0;
  if (!ok) ::unlink(path.constData());
  return ok;
}

}  // namespace

std::optional<QByteArray> SecretStore::LoadKey(bool create) const {
  if (sodium_init() < 0) return std::nullopt;
  const QByteArray path = QFile::encodeName(keyFile_);
  QByteArray k;
  switch (ReadKeyFile(path, &k)) {
    case KeyRead::Ok:
      return k;
    case KeyRead::Refused:
      return std::nullopt;
    case KeyRead::Missing:
      break;
  }
  if (!create || !PrepareKeyFolder(QFileInfo(keyFile_).absolutePath())) return std::nullopt;
  ::unlink(path.constData());  // a truncated key protects nothing any more
  k = QByteArray(crypto_secretbox_KEYBYTES, '\0');
  crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(k.data()));
  if (CreateKeyFile(path, k)) return k;
  // Another start created it at the same moment: use that one.
  return ReadKeyFile(path, &k) == KeyRead::Ok ? std::optional<QByteArray>(k) : std::nullopt;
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
