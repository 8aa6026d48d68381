// The per-user key file: private from its first byte, and never used while others
// could read it or another user owns it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/secret_store.h"

namespace {

// Permission bits with setuid, setgid and sticky included; 0 when stat fails, so a missing file
// never matches an expected mode.
mode_t Mode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Sets the process umask for its scope and restores the old one on destruction, so each loop pass
// and each later test starts from the original mask.
struct UmaskGuard {
  mode_t old;
  explicit UmaskGuard(mode_t m) : old(::umask(m)) {}
  ~UmaskGuard() { ::umask(old); }
};

TEST(SecretStore, KeyFileIsCreatedPrivateWhateverTheUmask) {
  // A plainly created file would be 0666 under umask 0 and 0644 under 022; the key must be 0600
  // and its folder 0700 in every case, and the sealed value must still open.
  for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(mask);
    UmaskGuard guard(mask);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cfg/Tarvex")), key = folder + QStringLiteral("/user.key");
    platform::SecretStore store(key);
    const QString sealed = store.Protect("726");
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_EQ(Mode(key), mode_t(0600));
    EXPECT_EQ(Mode(folder), mode_t(0700));
    EXPECT_EQ(store.Unprotect(sealed).value_or(QByteArray()), QByteArray("726"));
  }
}

TEST(SecretStore, LooseKeyFileOfOursIsTightenedBeforeUse) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Tarvex")), key = folder + QStringLiteral("/user.key");
  platform::SecretStore store(key);
  const QString sealed = store.Protect("726");
  // Unprotect puts each loosened mode back to 0600 and still opens the value, since the file
  // belongs to this user.
  for (mode_t loose : {mode_t(0644), mode_t(0666), mode_t(0604)}) {
    ::chmod(QFile::encodeName(key).constData(), loose);
    EXPECT_EQ(store.Unprotect(sealed).value_or(QByteArray()), QByteArray("726"));
    EXPECT_EQ(Mode(key), mode_t(0600));
  }
}

TEST(SecretStore, KeyFileOfAnotherUserOrALinkIsRefused) {
  QTemporaryDir dir;
  const QString key = dir.filePath(QStringLiteral("user.key"));
  platform::SecretStore store(key);
  const QString sealed = store.Protect("726");
  ASSERT_FALSE(sealed.isEmpty());

  // A link in place of the key file is not followed, and not replaced by a new key.
  const QString real = dir.filePath(QStringLiteral("real.key"));
  // The key is swapped for a symlink to itself: both reading and making a key must refuse, and the
  // real file is then moved back for the ownership check.
  ASSERT_TRUE(QFile::rename(key, real));
  ASSERT_TRUE(QFile::link(real, key));
  EXPECT_FALSE(store.Unprotect(sealed).has_value());
  EXPECT_TRUE(store.Protect("x").isEmpty());
  QFile::remove(key);
  ASSERT_TRUE(QFile::rename(real, key));

  // Handing the file to another uid needs root; once someone else owns it, the store neither reads
  // it nor writes a new key over it.
  if (::geteuid() != 0) GTEST_SKIP() << "handing the file to another user needs root";
  ASSERT_EQ(::chown(QFile::encodeName(key).constData(), 65534, 65534), 0);
  EXPECT_FALSE(store.Unprotect(sealed).has_value());
  EXPECT_TRUE(store.Protect("x").isEmpty()) << "never replaced by a key of ours";
}

}  // namespace
