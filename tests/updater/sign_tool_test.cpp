// The publisher's signing tool as the publisher runs it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/signed_package.h"

using namespace platform;

namespace {

// Starts the signing tool at the build-configured KESTRUP_SIGN_PATH and waits up to 10 seconds. It
// stores the exit code through exitCode and returns standard output with surrounding whitespace
// trimmed, so keygen's printed public key parses as-is.
QByteArray RunTool(const QStringList& args, int* exitCode) {
  QProcess p;
  p.start(QStringLiteral(KESTRUP_SIGN_PATH), args);
  EXPECT_TRUE(p.waitForFinished(10000));
  *exitCode = p.exitCode();
  return p.readAllStandardOutput().trimmed();
}

TEST(SignTool, NewKeyIsPrivateAndSignsPackagesItsPublicKeyAccepts) {
  QTemporaryDir dir;
  const QString key = dir.filePath("publisher.key");
  int rc = -1;
  const QByteArray publicHex = RunTool({"keygen", key}, &rc);
  ASSERT_EQ(rc, 0);
  // The new key file must carry only read and write permission for its owner, with no group or
  // other bits.
  EXPECT_EQ(QFile::permissions(key), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  const auto pk = ParsePublicKey(QString::fromLatin1(publicHex));
  ASSERT_TRUE(pk.has_value());
  const auto sk = ReadSecretKeyFile(key);
  ASSERT_TRUE(sk.has_value());
  // The key printed on standard output and the key derived from the stored secret key must be the
  // same key.
  EXPECT_EQ(PublicKeyOf(*sk), *pk);

  // A second keygen never overwrites the first key.
  RunTool({"keygen", key}, &rc);
  EXPECT_NE(rc, 0);
  // The failed second run must leave the stored secret key byte-for-byte equal to the first one.
  EXPECT_EQ(ReadSecretKeyFile(key), sk);

  const QString program = dir.filePath("tarvex-new"), package = dir.filePath("tarvexdoc.fmy");
  const QString installed = dir.filePath("tarvex");
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A 70000-byte body of 'p' lets the installed file be compared exactly with what was signed.
    f.write(QByteArray(70000, 'p'));
  }
  RunTool({"sign", key, program, package}, &rc);
  ASSERT_EQ(rc, 0);
  // InstallPackage verifies the package against the public key printed at keygen, then writes the
  // program to installed.
  EXPECT_EQ(InstallPackage(package, installed, *pk).result, InstallResult::Installed);
  QFile f(installed);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(70000, 'p'));
}

}  // namespace
