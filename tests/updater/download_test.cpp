/*
 * Drives the updater end to end against a local test server: a signed package must replace the
 * program file in a temporary folder. Each failure (transfer, signature, redirect, size,
 * permissions or an undecodable program name) must leave the old program and produce the expected
 * messages. DownloadTest owns the folder and the server, and Run builds a fresh Updater per
 * attempt, collecting box texts in said and the last status text in status. Rule and LimitsFor
 * tighten one download limit per case, and OrdinaryFileUser makes root runs meet folder
 * permissions. The window tests drive Tf_update through its button, bar, status bar and title
 * label.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include "app_support.h"
#include "size_limit.h"
#include "test_server.h"
#include "platform/publisher_key.h"
#include "updater/core/updater.h"
#include "updater/window/tf_update.h"

using namespace kestrup;
using namespace platform;

namespace {

::testing::Environment* const kApp =
    ::testing::AddGlobalTestEnvironment(new testsupport::AppEnvironment<>("updater_tests"));

// The generator is seeded with the length, so equal lengths always give the same bytes and
// packages are the same from run to run.
QByteArray RandomBytes(qsizetype n) {
  QByteArray b(n, '\0');
  QRandomGenerator gen{quint32(n)};
  for (char& c : b) c = char(gen.generate() & 0xFF);
  return b;
}

// Reads the publisher's secret key from the source tree named by TARVEX_SOURCE_DIR; a failed read
// fails the current test.
SecretKey TestKey() {
  const auto sk = ReadSecretKeyFile(qEnvironmentVariable("TARVEX_SOURCE_DIR") + "/tests/updater/test_publisher.key");
  EXPECT_TRUE(sk.has_value());
  return sk.value_or(SecretKey{});
}

// A freshly generated libsodium key pair, differing from the test key, whose signatures the
// updater is expected to refuse.
SecretKey OtherKey() {
  PublicKey pk{};
  SecretKey sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  return sk;
}

// The old program carries 70000 random bytes and the new one 150000, so the signed new package
// exceeds SizeCap's 100000, and a drop at 80000 cuts it short.
const QByteArray kOldProgram = "#!/bin/sh\necho old program\n" + RandomBytes(70000);
const QByteArray kNewProgram = "#!/bin/sh\necho new program\n" + RandomBytes(150000);

// The updater's folder with the old program file, and the updater on a test server.
class DownloadTest : public ::testing::Test {
 protected:
  // Every test starts from a listening server and an old program file.
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    WriteOldProgram();
  }
  void WriteOldProgram() {
    QFile f(Program());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kOldProgram);
    f.close();
    // Owner execute is included, so the tests can check that both a swap and a failure leave the
    // program executable.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
  }
  QString Program() const { return dir.filePath("tarvex"); }
  QByteArray ProgramBytes() const {
    QFile f(Program());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  // Clicks the download button of a fresh updater and waits for its end.
  UpdateOutcome Run(Downloader::Limits limits = {}, const QString& address = {}) {
    // The single argument is the address followed by "@tarvex", the program file's name in dir;
    // messages go to said instead of boxes.
    Updater u(dir.path(), {(address.isEmpty() ? server.Url("/tarvexdoc.fmy") : address) + "@tarvex"},
              PublicKeyOf(TestKey()), [this](const QString& t) { said << t; });
    u.setLimits(limits);
    QObject::connect(&u, &Updater::statusText, [this](const QString& t) { status = t; });
    QSignalSpy done(&u, &Updater::finished);
    // A refused start emits no finished signal and counts as NotStarted.
    if (!u.Start()) return UpdateOutcome::NotStarted;
    EXPECT_TRUE(u.busy());
    EXPECT_TRUE(done.wait(15000));
    EXPECT_FALSE(u.busy());
    // A wait that timed out leaves the spy empty, which is also reported as NotStarted.
    return done.isEmpty() ? UpdateOutcome::NotStarted : done.first().first().value<UpdateOutcome>();
  }

  QTemporaryDir dir;
  TestServer server;
  QStringList said;
  QString status;  // the status bar's last text
};

TEST_F(DownloadTest, SignedPackageReplacesTheProgramAndLeavesNothingBehind) {
  const QByteArray package = SignBytes(kNewProgram, TestKey());
  server.route = [&](const QByteArray&) { return TestReply::Ok(package); };
  EXPECT_EQ(Run(), UpdateOutcome::Upgraded);
  EXPECT_EQ(said, QStringList{msg::kUpgraded});
  EXPECT_EQ(ProgramBytes(), kNewProgram);
  EXPECT_TRUE(QFileInfo(Program()).isExecutable());
  // Only the program is left; the temporary tarvex.tmy download is gone after the swap.
  EXPECT_EQ(Files(), QStringList{"tarvex"});
  // The test server records the raw request, so the header line is matched verbatim.
  EXPECT_TRUE(server.lastRequest.contains("User-Agent: Mozilla/3.0 (compatible; Indy Library)"));
}

TEST_F(DownloadTest, RedirectOnTheSameServerIsFollowed) {
  const QByteArray package = SignBytes(kNewProgram, TestKey());
  server.route = [&](const QByteArray& path) {
    if (path == "/moved.fmy") return TestReply::Ok(package);
    // Every other path, including the first, redirects once to a path on the same server.
    return TestReply::Redirect("/moved.fmy");
  };
  EXPECT_EQ(Run(), UpdateOutcome::Upgraded);
  EXPECT_EQ(ProgramBytes(), kNewProgram);
}

TEST_F(DownloadTest, SigningAFileWithTheKeyFileMakesAnInstallablePackage) {
  const QString payload = dir.filePath("build-output");
  const QString package = dir.filePath("tarvexdoc.fmy");
  {
    QFile f(payload);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kNewProgram);
  }
  QString error;
  // SignFile turns the payload into a package that InstallPackage accepts under the matching
  // public key, with no download involved.
  ASSERT_TRUE(SignFile(payload, package, TestKey(), &error)) << error.toStdString();
  const InstallOutcome r = InstallPackage(package, Program(), PublicKeyOf(TestKey()));
  EXPECT_EQ(r.result, InstallResult::Installed) << r.detail.toStdString();
  EXPECT_EQ(ProgramBytes(), kNewProgram);
}

// Which of the download's rules a case is about; only that rule is tightened for it, the
// others keep the program's own values, so no case can end on a rule it is not about
// however slowly a loaded machine runs it.
enum class Rule { None, TransferTimeout, SlowTransfer, SizeCap };

// Each rule sets only its own fields; all others keep Downloader::Limits' defaults.
Downloader::Limits LimitsFor(Rule rule) {
  Downloader::Limits limits;
  switch (rule) {
    case Rule::None:
      break;
    case Rule::TransferTimeout:
      limits.transferTimeoutMs = 500;
      break;
    case Rule::SlowTransfer:
      limits.rateGraceMs = 300;
      // The dripping server stays below minBytesPerSecond once rateGraceMs has passed.
      limits.minBytesPerSecond = 10000;
      break;
    case Rule::SizeCap:
      // The cap lies between the old program's size and the new package's, so only the new package
      // crosses it.
      limits.maxBytes = 100000;
      break;
  }
  return limits;
}

struct FailCase {
  const char* what;
  std::function<TestReply(quint16 port)> reply;
  UpdateOutcome outcome;
  bool downloadKept;  // the short download stays
  Rule rule = Rule::None;
  const char* cause = nullptr;  // given: the status bar's words after "下载失败："
};

QByteArray Tampered() {
  QByteArray p = SignBytes(kNewProgram, TestKey());
  // Flipping one bit inside the signed body breaks the signature while the size stays the same.
  p[1000] = char(p[1000] ^ 1);
  return p;
}

QByteArray TruncatedSignature() {
  const QByteArray p = SignBytes(kNewProgram, TestKey());
  // Keeps the body and the first 40 bytes of the trailer, then appends kPackageMagic, so the file
  // still ends like a package but its signature part is short.
  return p.left(p.size() - kTrailerSize) + p.mid(p.size() - kTrailerSize, 40) + kPackageMagic;
}

// Each case names the server's reply, the outcome Run must return and whether the partial download
// stays. When cause is given, it is the exact status text after the failure prefix.
const QList<FailCase> kFailures = {
    {"59999 bytes", [](quint16) { return TestReply::Ok(RandomBytes(59999)); }, UpdateOutcome::ShortDownload, true},
    {"404", [](quint16) { return TestReply::Status(404, RandomBytes(70000)); }, UpdateOutcome::TransferError, false},
    {"500", [](quint16) { return TestReply::Status(500, "oops"); }, UpdateOutcome::TransferError, false},
    {"dropped connection",
     [](quint16) { return TestReply::Cut(SignBytes(kNewProgram, TestKey()), TestReply::End::Drop, 80000); },
     UpdateOutcome::TransferError, false},
    {"dropped connection without a length",
     [](quint16) {
       // Without a length header the dropped connection looks like a complete body, so it fails at
       // the signature check instead of as a transfer error.
       return TestReply::Cut(SignBytes(kNewProgram, TestKey()), TestReply::End::Drop, 80000, false);
     },
     UpdateOutcome::BadSignature, false},
    {"stalled server",
     [](quint16) { return TestReply::Cut(SignBytes(kNewProgram, TestKey()), TestReply::End::Stall, 80000); },
     UpdateOutcome::TransferError, false, Rule::TransferTimeout},
    {"server sending a byte now and then",
     [](quint16) { return TestReply::Drip(SignBytes(kNewProgram, TestKey()), 1000, 40); },
     UpdateOutcome::TransferError, false, Rule::SlowTransfer},
    {"wrong signature", [](quint16) { return TestReply::Ok(Tampered()); }, UpdateOutcome::BadSignature, false},
    {"signature by another key", [](quint16) { return TestReply::Ok(SignBytes(kNewProgram, OtherKey())); },
     UpdateOutcome::BadSignature, false},
    {"truncated signature", [](quint16) { return TestReply::Ok(TruncatedSignature()); },
     UpdateOutcome::BadSignature, false},
    {"unsigned program", [](quint16) { return TestReply::Ok(kNewProgram); }, UpdateOutcome::BadSignature, false},
    {"redirect to another host",
     [](quint16 port) {
       // Redirects to another host, another scheme or a file URL are expected to be refused, so
       // /good is never fetched.
       return TestReply::Redirect("http://localhost:" + QByteArray::number(port) + "/good");
     },
     UpdateOutcome::TransferError, false, Rule::None, "下载地址被重定向到其他服务器，已拒绝"},
    {"redirect to another scheme",
     [](quint16 port) {
       return TestReply::Redirect("https://127.0.0.1:" + QByteArray::number(port) + "/good");
     },
     UpdateOutcome::TransferError, false, Rule::None, "下载地址被重定向到其他服务器，已拒绝"},
    {"redirect to a local file", [](quint16) { return TestReply::Redirect("file:///etc/hostname"); },
     UpdateOutcome::TransferError, false, Rule::None, "下载地址被重定向到其他服务器，已拒绝"},
    {"redirect loop", [](quint16) { return TestReply::Redirect("/tarvexdoc.fmy"); }, UpdateOutcome::TransferError,
     false, Rule::None, "下载地址重定向次数过多"},
    {"body over the cap with its length",
     [](quint16) { return TestReply::Ok(SignBytes(kNewProgram, TestKey())); }, UpdateOutcome::TransferError, false,
     Rule::SizeCap},
    {"body over the cap without a length",
     [](quint16) { return TestReply::WithoutLength(SignBytes(kNewProgram, TestKey())); },
     UpdateOutcome::TransferError, false, Rule::SizeCap},
};

TEST_F(DownloadTest, EveryFailureSaysSoAndLeavesTheOldProgram) {
  for (const FailCase& c : kFailures) {
    SCOPED_TRACE(c.what);
    said.clear();
    // The short-download case leaves tarvex.tmy behind, so it is removed and the old program
    // rewritten before each case.
    QFile::remove(dir.filePath("tarvex.tmy"));
    WriteOldProgram();
    server.route = [&](const QByteArray& path) {
      // A redirect that were followed would fetch a good package.
      if (path == "/good") return TestReply::Ok(SignBytes(kNewProgram, TestKey()));
      return c.reply(server.port());
    };
    EXPECT_EQ(Run(LimitsFor(c.rule)), c.outcome);
    // A failed transfer's first box carries the cause the status bar shows.
    const QString cause = status.mid(msg::kDownloadFailed.size());
    const QStringList expected = c.outcome == UpdateOutcome::TransferError
                                     ? QStringList{msg::kNetworkFault + QStringLiteral("\n原因：") + cause,
                                                   msg::kConnectionError}
                                 : c.outcome == UpdateOutcome::ShortDownload ? QStringList{msg::kShortDownload}
                                                                             : QStringList{msg::kBadSignature};
    EXPECT_EQ(said, expected);
    // The status bar tells the result, a failure's cause in the user's words.
    if (c.outcome == UpdateOutcome::TransferError) {
      EXPECT_TRUE(status.startsWith(msg::kDownloadFailed)) << status.toStdString();
      // No run of three lowercase Latin letters may appear, which keeps raw library error text out
      // of the status bar.
      EXPECT_FALSE(status.contains(QRegularExpression("[a-z]{3,}"))) << status.toStdString();
    } else {
      EXPECT_EQ(status, expected.first());
    }
    if (c.rule == Rule::SlowTransfer) {
      EXPECT_TRUE(status.contains("下载速度过慢")) << status.toStdString();
    }
    if (c.cause) {
      EXPECT_EQ(status, msg::kDownloadFailed + QString::fromUtf8(c.cause));
      EXPECT_TRUE(said.value(0).endsWith(QString::fromUtf8(c.cause))) << said.value(0).toStdString();
    }
    EXPECT_EQ(ProgramBytes(), kOldProgram);
    EXPECT_TRUE(QFileInfo(Program()).isExecutable());
    // Only the 59999-byte case keeps tarvex.tmy; every other failure removes its download.
    const QStringList left = c.downloadKept ? QStringList{"tarvex", "tarvex.tmy"} : QStringList{"tarvex"};
    EXPECT_EQ(Files(), left);
  }
}

TEST_F(DownloadTest, AddressWithABlankIsFetchedEscaped) {
  const QByteArray package = SignBytes(kNewProgram, TestKey());
  QByteArray asked;
  server.route = [&](const QByteArray& path) {
    asked = path;
    return TestReply::Ok(package);
  };
  EXPECT_EQ(Run({}, server.Url("/new version/tarvexdoc.fmy")), UpdateOutcome::Upgraded);
  // The blank in the path arrives percent-encoded as %20.
  EXPECT_EQ(asked, "/new%20version/tarvexdoc.fmy");
  EXPECT_EQ(said, QStringList{msg::kUpgraded});
  EXPECT_EQ(status, msg::kUpgraded);
  EXPECT_EQ(ProgramBytes(), kNewProgram);
}

TEST_F(DownloadTest, AnAddressNoDownloadCanUseIsANetworkFault) {
  // An unsupported scheme, a host with a blank and an empty host each fail before any request,
  // with the invalid-address cause.
  for (const char* address : {"ftp://h.example/x.fmy", "http://bad host/x.fmy", "http:///x.fmy"}) {
    SCOPED_TRACE(address);
    said.clear();
    EXPECT_EQ(Run({}, QString::fromLatin1(address)), UpdateOutcome::NotStarted);
    EXPECT_EQ(said, (QStringList{msg::kNetworkFault + QStringLiteral("\n原因：下载地址无效"), msg::kConnectionError}));
    EXPECT_EQ(status, msg::kDownloadFailed + QStringLiteral("下载地址无效"));
    EXPECT_EQ(ProgramBytes(), kOldProgram);
  }
}

TEST_F(DownloadTest, AFolderThatRefusesTheSwapKeepsTheOldProgram) {
  // A directory in the program's place cannot be replaced by a file.
  ASSERT_TRUE(QFile::remove(Program()));
  ASSERT_TRUE(QDir(dir.path()).mkdir("tarvex"));
  const QByteArray package = SignBytes(kNewProgram, TestKey());
  server.route = [&](const QByteArray&) { return TestReply::Ok(package); };
  EXPECT_EQ(Run(), UpdateOutcome::SwapFailed);
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].startsWith(msg::kSwapFailed));
  EXPECT_EQ(status, said[0]);
  EXPECT_TRUE(said[0].contains("无法写入程序文件")) << said[0].toStdString();
  EXPECT_TRUE(QFileInfo(Program()).isDir());
  // The listing holds files only, so the directory named tarvex is absent, and no download was
  // left beside it.
  EXPECT_EQ(Files(), QStringList{});
}

// Root writes into read-only folders; for as long as it lives, this drops the calling
// thread's file-system identity to an ordinary user's, so that the folder refuses root
// as it refuses anyone else. Another user's run needs nothing.
class OrdinaryFileUser {
 public:
  // Only a root run switches its file-system uid, and the destructor switches it back to 0;
  // copying is deleted, so the restore happens once.
  OrdinaryFileUser() : dropped_(geteuid() == 0) {
    if (dropped_) setfsuid(65534);
  }
  ~OrdinaryFileUser() {
    if (dropped_) setfsuid(0);
  }
  OrdinaryFileUser(const OrdinaryFileUser&) = delete;
  OrdinaryFileUser& operator=(const OrdinaryFileUser&) = delete;

 private:
  bool dropped_;
};

TEST_F(DownloadTest, AReadOnlyFolderKeepsTheProgramAndNamesTheDownloadItCannotDelete) {
  // An earlier short download left a file anyone may write into a folder nobody may
  // change: the download lands in that file, and neither the swap nor its removal
  // can happen.
  const QString tmy = dir.filePath("tarvex.tmy");
  // The status must end with this text naming the leftover download, since the read-only folder
  // stops its removal.
  const QString left = QStringLiteral("下载的文件“%1”无法删除，请手动删除").arg(tmy);
  struct Case {
    const char* what;
    QByteArray package;
    bool cut;
    UpdateOutcome outcome;
    QStringList said;  // empty: a failed swap or transfer, checked below
  };
  const QByteArray good = SignBytes(kNewProgram, TestKey());
  const Case cases[] = {
      {"signed package", good, false, UpdateOutcome::SwapFailed, {}},
      {"wrong signature", Tampered(), false, UpdateOutcome::BadSignature,
       {msg::kBadSignatureKept + QStringLiteral("；") + left}},
      {"dropped connection", good, true, UpdateOutcome::TransferError, {}},
  };
  const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::ExeOther;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    said.clear();
    {
      QFile f(tmy);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("short");
    }
    // The leftover file is writable by everyone, so the dropped identity can still overwrite it in
    // place.
    QFile::setPermissions(tmy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                   QFile::ReadOther | QFile::WriteOther);
    server.route = [&](const QByteArray&) {
      return c.cut ? TestReply::Cut(c.package, TestReply::End::Drop, 80000) : TestReply::Ok(c.package);
    };
    // With no write bit on the folder, no file can be created, renamed or removed in it during the
    // run.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnly));
    UpdateOutcome outcome;
    {
      // The scope ends before any check, so the thread's identity is restored before assertions
      // run.
      OrdinaryFileUser user;
      outcome = Run();
    }
    // Owner write comes back after the run, so the next case can rewrite tarvex.tmy and the
    // temporary folder can be removed.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnly | QFile::WriteOwner));
    EXPECT_EQ(outcome, c.outcome);
    if (c.outcome == UpdateOutcome::SwapFailed) {
      ASSERT_EQ(said.size(), 1);
      EXPECT_TRUE(said[0].startsWith(msg::kSwapFailed + QStringLiteral("无法写入程序文件"))) << said[0].toStdString();
      EXPECT_TRUE(said[0].endsWith(QStringLiteral("；") + left)) << said[0].toStdString();
    } else if (c.outcome == UpdateOutcome::TransferError) {
      // The first box carries the cause the status bar tells.
      EXPECT_EQ(said, (QStringList{msg::kNetworkFault + QStringLiteral("\n原因：") +
                                       status.mid(msg::kDownloadFailed.size()),
                                   msg::kConnectionError}));
    } else {
      EXPECT_EQ(said, c.said);
    }
    EXPECT_TRUE(status.endsWith(left)) << status.toStdString();
    EXPECT_EQ(ProgramBytes(), kOldProgram);
    // Both files remain in every case: the program unchanged, and the download that could not be
    // deleted.
    EXPECT_EQ(Files(), (QStringList{"tarvex", "tarvex.tmy"}));
  }
}

TEST_F(DownloadTest, WindowWithoutAddressSaysStartFromTheProgram) {
  // With no arguments there is no address, so a click only tells the user to start from the
  // program and leaves the button enabled.
  Tf_update w(dir.path(), {}, PublisherKey(), [this](const QString& t) { said << t; });
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  EXPECT_EQ(said, QStringList{msg::kStartFromProgram});
  EXPECT_TRUE(w.Button2->isEnabled());
  EXPECT_EQ(ProgramBytes(), kOldProgram);
}

// A program name with bytes that are no UTF-8, on the command line (decoded as the
// toolkit decodes it) or in the settings file, is refused before anything is fetched:
// the program stays as it was and no file is written beside it.
TEST_F(DownloadTest, AnUndecodableProgramNameIsRefused) {
  int asked = 0;
  server.route = [&](const QByteArray&) {
    ++asked;
    return TestReply::Ok(SignBytes(kNewProgram, TestKey()));
  };
  const QByteArray url = server.Url("/p.fmy").toUtf8();
  // The settings file lives beside the program; each case removes it and writes it only when
  // settings are given.
  const QString ini = dir.filePath(QString::fromLatin1(kSettingsFile));
  const struct {
    const char* what;
    QByteArray argument;
    QByteArray settings;  // empty: no settings file
  } cases[] = {
      {"command line", url + "@tar\xff\xfevex", {}},
      {"command line, a cut character", url + "@tarvex\xe4\xb8", {}},
      {"settings file", url, "[sys]\ndname=\xef\xbf\xbdtarvex\xc3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    said.clear();
    QFile::remove(ini);
    if (!c.settings.isEmpty()) {
      QFile f(ini);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.settings);
    }
    // fromLocal8Bit decodes the argument as the toolkit decodes a command line.
    Tf_update w(dir.path(), {QString::fromLocal8Bit(c.argument)}, PublicKeyOf(TestKey()),
                [this](const QString& t) { said << t; });
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(said, QStringList{msg::kBadName});
    EXPECT_EQ(w.StatusBar1->currentMessage(), msg::kBadName);
    EXPECT_TRUE(w.Button2->isEnabled());
    // Events run once more, so any request the click had queued would reach the server before
    // asked is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ProgramBytes(), kOldProgram);
    QStringList expected{QStringLiteral("tarvex")};
    if (!c.settings.isEmpty()) expected.prepend(QString::fromLatin1(kSettingsFile));
    // Sorted to match the directory listing's name order.
    expected.sort();
    EXPECT_EQ(Files(), expected);
  }
}

TEST_F(DownloadTest, WindowDisablesItsButtonAndTheBarFollowsTheBytes) {
  const QByteArray package = SignBytes(kNewProgram, TestKey());
  server.route = [&](const QByteArray&) { return TestReply::Ok(package); };
  Tf_update w(dir.path(), {server.Url("/p.fmy") + "@tarvex"}, PublicKeyOf(TestKey()),
              [this](const QString& t) { said << t; });
  QSignalSpy done(&w.updater(), &Updater::finished);
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  // The button is disabled at the click itself and enabled again once finished is emitted.
  EXPECT_FALSE(w.Button2->isEnabled());
  ASSERT_TRUE(done.wait(15000));
  EXPECT_TRUE(w.Button2->isEnabled());
  // The bar's maximum and final value are the package's byte count, not a percentage.
  EXPECT_EQ(w.ProgressBar1->maximum(), package.size());
  EXPECT_EQ(w.ProgressBar1->value(), package.size());
  EXPECT_EQ(said, QStringList{msg::kUpgraded});
  EXPECT_EQ(w.StatusBar1->currentMessage(), msg::kUpgraded);
  EXPECT_EQ(ProgramBytes(), kNewProgram);
}

// The boxes the user reads: a redirect the updater refuses and a redirect loop are
// named in the first box, not in the status bar alone.
TEST_F(DownloadTest, TheShownBoxNamesTheCauseOfAFailedDownload) {
  struct Case {
    const char* what;
    QByteArray location;  // "" redirects to another host
    const char* cause;
  } cases[] = {
      {"redirect to another host", "", "下载地址被重定向到其他服务器，已拒绝"},
      {"redirect loop", "/p.fmy", "下载地址重定向次数过多"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.route = [&](const QByteArray&) {
      return TestReply::Redirect(c.location.isEmpty() ? "http://localhost:" + QByteArray::number(server.port()) + "/p"
                                                      : c.location);
    };
    // ShowUpdaterMessage shows real modal boxes, so a 20 ms timer answers each visible one by
    // clicking Ok and records its text; otherwise the modal loop would block the test.
    Tf_update w(dir.path(), {server.Url("/p.fmy") + "@tarvex"}, PublicKeyOf(TestKey()), ShowUpdaterMessage);
    w.show();
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      boxes << box->text();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer.start(20);
    QSignalSpy done(&w.updater(), &Updater::finished);
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    ASSERT_TRUE(done.wait(15000));
    // Each failure gives two boxes: the network fault with its cause, then the connection error.
    ASSERT_EQ(boxes.size(), 2) << boxes.join(u'|').toStdString();
    EXPECT_EQ(boxes[0], msg::kNetworkFault + QStringLiteral("\n原因：") + QString::fromUtf8(c.cause));
    EXPECT_EQ(boxes[1], msg::kConnectionError);
    EXPECT_EQ(ProgramBytes(), kOldProgram);
  }
}

// A package refused after it arrived whole leaves the bar full; the next click starts
// it at 0 before anything arrives, not at the old 100%.
TEST_F(DownloadTest, EveryDownloadStartsTheBarAtZero) {
  bool stall = false;
  int asked = 0;
  server.route = [&](const QByteArray&) {
    ++asked;
    // The second request gets no package bytes and stalls, so the download stays in progress with
    // nothing received.
    return stall ? TestReply::Cut(SignBytes(kNewProgram, TestKey()), TestReply::End::Stall, 0)
                 : TestReply::Ok(Tampered());
  };
  Tf_update w(dir.path(), {server.Url("/p.fmy") + "@tarvex"}, PublicKeyOf(TestKey()),
              [this](const QString& t) { said << t; });
  QSignalSpy done(&w.updater(), &Updater::finished);
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  ASSERT_TRUE(done.wait(15000));
  ASSERT_EQ(done.first().first().value<UpdateOutcome>(), UpdateOutcome::BadSignature);
  ASSERT_GT(w.ProgressBar1->maximum(), 0);
  ASSERT_EQ(w.ProgressBar1->value(), w.ProgressBar1->maximum());

  stall = true;
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  // This is checked before any event runs, so the reset must happen inside the click handling
  // itself.
  EXPECT_EQ(w.ProgressBar1->value(), 0) << "at the click, before any event";
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 2; }, 15000));
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  EXPECT_LT(w.ProgressBar1->value(), w.ProgressBar1->maximum());
  // With the program's own limits, the stalled transfer is still running when the test ends.
  EXPECT_TRUE(w.updater().busy());
}

// Under a file size limit smaller than the package, in a process that leaves the
// signal of the limit as it comes, the download and the swap fail with the cause in
// the user's words, the process goes on and the old program stays. The child serves
// the package itself: the parent's loop does not run while it waits.
TEST_F(DownloadTest, AFileSizeLimitIsToldAndKeepsTheOldProgram) {
  const QByteArray package = SignBytes(kNewProgram, TestKey());
  const QString tooLarge = QStringLiteral("文件超过了系统允许的大小");
  // The closure runs in a child process under a 100000-byte file size limit; its returned text
  // comes back as result, and ended means the child exited rather than being killed by a signal.
  const testsupport::LimitedRun download = testsupport::UnderFileSizeLimit(100000, [&] {
    TestServer local;
    local.route = [&](const QByteArray&) { return TestReply::Ok(package); };
    Updater u(dir.path(), {local.Url("/p.fmy") + "@tarvex"}, PublicKeyOf(TestKey()), [](const QString&) {});
    QString last;
    QObject::connect(&u, &Updater::statusText, [&last](const QString& t) { last = t; });
    QSignalSpy done(&u, &Updater::finished);
    if (!u.Start() || !done.wait(15000)) return QStringLiteral("no end");
    return last;
  });
  EXPECT_TRUE(download.ended) << "ended by signal " << download.signal;
  EXPECT_EQ(download.result, msg::kDownloadFailed + QStringLiteral("无法写入下载文件“%1”（%2）")
                                                         .arg(dir.filePath("tarvex.tmy"), tooLarge));
  EXPECT_EQ(ProgramBytes(), kOldProgram);
  // The partial tarvex.tmy is removed after the failed write.
  EXPECT_EQ(Files(), QStringList{"tarvex"});

  const QString packageFile = dir.filePath("p.fmy");
  {
    QFile f(packageFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(package);
  }
  // Installing the already written package under the same limit fails while writing the program
  // file, and the package file stays.
  const testsupport::LimitedRun swap = testsupport::UnderFileSizeLimit(100000, [&] {
    return InstallPackage(packageFile, Program(), PublicKeyOf(TestKey())).detail;
  });
  EXPECT_TRUE(swap.ended) << "ended by signal " << swap.signal;
  EXPECT_EQ(swap.result, QStringLiteral("无法写入程序文件“%1”（%2）").arg(Program(), tooLarge));
  EXPECT_EQ(ProgramBytes(), kOldProgram);
  EXPECT_EQ(Files(), (QStringList{"p.fmy", "tarvex"}));
}

TEST_F(DownloadTest, WindowTitleBarTakesOnlyMouseEventsAsDrags) {
  Tf_update w(dir.path(), {}, PublisherKey(), [this](const QString& t) { said << t; });
  w.show();
  // Other events reach the title bar too (enter, paint, key); none may move the window.
  const QPoint at = w.pos();
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(w.l_title, &enter);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QCoreApplication::sendEvent(w.l_title, &key);
  EXPECT_EQ(w.pos(), at);
  QTest::mousePress(w.l_title, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(w.l_title, QPoint(45, 25));
  QTest::mouseRelease(w.l_title, Qt::LeftButton, {}, QPoint(45, 25));
  // The window moves by exactly the drag, 40 right and 20 down, from the press at (5, 5) to the
  // release at (45, 25).
  EXPECT_EQ(w.pos(), at + QPoint(40, 20));
}

}  // namespace
