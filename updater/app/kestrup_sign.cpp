// The publisher's tool for update packages.
//   kestrup_sign keygen <secret-key-file>             new key pair; prints the public key
//   kestrup_sign sign <secret-key-file> <program> <package>
// The public key it prints is the build setting KESTRUP_PUBLISHER_KEY.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <sodium.h>

#include "platform/file_size_limit.h"
#include "platform/signed_package.h"

namespace {

QString Hex(const unsigned char* data, size_t n) {
  QByteArray out(qsizetype(2 * n + 1), '\0');
  sodium_bin2hex(out.data(), size_t(out.size()), data, n);
  out.chop(1);
  return QString::fromLatin1(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: kestrup_sign keygen <secret-key-file>\n"
               "       kestrup_sign sign <secret-key-file> <program> <package>\n");
  return 2;
}

int KeyGen(const QString& path) {
  if (QFile::exists(path)) {
    std::fprintf(stderr, "%s exists; not overwritten\n", qPrintable(path));
    return 1;
  }
  platform::PublicKey pk{};
  platform::SecretKey sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  platform::FileSizeLimitGuard limit;  // past a file size limit: the error below, not the signal
  QSaveFile f(path);
  const QByteArray text = "# Kestrup package signing key. Keep it secret.\n" + Hex(sk.data(), sk.size()).toLatin1() + "\n";
  sodium_memzero(sk.data(), sk.size());
  // Readable by its owner alone from the first byte on.
  if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      f.write(text) != text.size() || !f.flush() || !f.commit()) {
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
    return 1;
  }
  std::printf("%s\n", qPrintable(Hex(pk.data(), pk.size())));
  return 0;
}

int Sign(const QString& keyPath, const QString& program, const QString& package) {
  auto sk = platform::ReadSecretKeyFile(keyPath);
  if (!sk) {
    std::fprintf(stderr, "%s holds no secret key\n", qPrintable(keyPath));
    return 1;
  }
  QString error;
  const bool ok = platform::SignFile(program, package, *sk, &error);
  sodium_memzero(sk->data(), sk->size());
  if (!ok) {
    std::fprintf(stderr, "cannot sign: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (sodium_init() < 0) return 1;
  const QStringList a = app.arguments();
  if (a.size() == 3 && a[1] == QLatin1String("keygen")) return KeyGen(a[2]);
  if (a.size() == 5 && a[1] == QLatin1String("sign")) return Sign(a[2], a[3], a[4]);
  return Usage();
}
