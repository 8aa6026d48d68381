// Start values and the settings INI: defaults, unparsable and absurd values.
#include <gtest/gtest.h>

#include <optional>

#include "core/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "size_limit.h"

namespace {

Tsysmain Load(const QByteArray& iniText) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarvexset.ini"));
  if (!iniText.isNull()) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(iniText);
  }
  IniFile ini(path);
  Tsysmain s;
  LoadStartSettings(s, ini);
  return s;
}

TEST(Settings, DefaultsWithoutIni) {
  const Tsysmain s = Load(QByteArray());
  EXPECT_EQ(s.fontsize, 28);
  EXPECT_DOUBLE_EQ(s.bei, 1.0);
  EXPECT_EQ(s.xsort, QStringLiteral("asc"));
  EXPECT_EQ(s.font, QStringLiteral("Segoe UI"));
  EXPECT_EQ(s.perpage, QStringLiteral("20"));
  EXPECT_EQ(s.charset, 134);
  EXPECT_EQ(s.fjzb, QStringLiteral("sys"));
  EXPECT_FALSE(s.upgrading);
  EXPECT_FALSE(s.upurl.isEmpty());
  EXPECT_FALSE(s.setjson.has_value());
}

TEST(Settings, BadValuesReadAsTheirDefaults) {
  const struct {
    const char* ini;
    int fontsize;
    double bei;
  } cases[] = {
      {"[myset]\nfontsize=abc\nbei=x1\n", 28, 1.0},
      {"[myset]\nfontsize=0\nbei=0\n", 28, 1.0},
      {"[myset]\nfontsize=-5\nbei=-1.2\n", 28, 1.0},
      {"[myset]\nfontsize=100000\nbei=1e300\n", 28, 1.0},
      {"[myset]\nfontsize=30\nbei=1.2\n", 30, 1.2},
      {"[myset]\nbei=nan\n", 28, 1.0},
      {"garbage without sections\n\x01\x02=\n[", 28, 1.0},
  };
  for (const auto& c : cases) {
    const Tsysmain s = Load(QByteArray(c.ini));
    EXPECT_EQ(s.fontsize, c.fontsize) << c.ini;
    EXPECT_DOUBLE_EQ(s.bei, c.bei) << c.ini;
  }
}

TEST(IniFileTest, WritesReachTheFileAtOnceAndReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.ini"));
  {
    IniFile ini(path);
    ini.WriteFloat(QStringLiteral("myset"), QStringLiteral("bei"), 1.2000000000000002);
    ini.WriteString(QStringLiteral("login"), QStringLiteral("p"), QStringLiteral("中文=值"));
    ini.WriteBool(QStringLiteral("login"), QStringLiteral("ispwd"), true);
  }
  IniFile again(path);
  EXPECT_EQ(again.ReadString(QStringLiteral("myset"), QStringLiteral("bei")), QStringLiteral("1.2"));
  EXPECT_EQ(again.ReadString(QStringLiteral("login"), QStringLiteral("p")), QStringLiteral("中文=值"));
  EXPECT_TRUE(again.ReadBool(QStringLiteral("login"), QStringLiteral("ispwd"), false));
}

}  // namespace

namespace {

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What LoadStartSettings says about a settings file, and the font it settles on.
struct Said {
  QString warning;
  QString font;
};
Said LoadSaying(const QByteArray& iniText) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarvexset.ini"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(iniText);
  f.close();
  IniFile ini(path);
  Tsysmain s;
  const QString warning = LoadStartSettings(s, ini);
  return {warning, s.font};
}

}  // namespace

// A value that is there and cannot be used reads as its default and is named in the one
// warning; a missing or empty value is no fault.
TEST(Settings, UnusableValuesAreNamedInOneWarning) {
  const QByteArray longName(tarvex_defaults::kMaxFontNameChars + 1, 'F');
  const QByteArray hugeName(200 * 1024, 'F');  // the file stays below its limit
  const struct {
    QByteArray ini;
    const char* font;
    QStringList named;  // empty: no warning
  } cases[] = {
      {"[myset]\nfont=Noto Sans CJK SC\nfontsize=30\nbei=1.2\n", "Noto Sans CJK SC", {}},
      {"[myset]\nfont=\nfontsize=\nbei=\n", "Segoe UI", {}},
      {"[myset]\nfont=" + QByteArray(tarvex_defaults::kMaxFontNameChars, 'F') + "\n",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", {}},
      {"[myset]\nfont=" + longName + "\n", "Segoe UI", {"字体（font）"}},
      {"[myset]\nfont=" + hugeName + "\nfontsize=30\n", "Segoe UI", {"字体（font）"}},
      {"[myset]\nfont=Ari\x01" "al\n", "Segoe UI", {"字体（font）"}},
      {"[myset]\nfontsize=abc\nbei=9\nfont=" + longName + "\n", "Segoe UI",
       {"字体大小（fontsize）", "界面缩放比例（bei）", "字体（font）"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini.left(60).toStdString());
    const Said said = LoadSaying(c.ini);
    EXPECT_EQ(said.font, QString::fromUtf8(c.font));
    if (c.named.isEmpty()) {
      EXPECT_TRUE(said.warning.isEmpty()) << said.warning.toStdString();
      continue;
    }
    EXPECT_EQ(said.warning, QString::fromUtf8(kMsgIniValuesHead) + '\n' + c.named.join('\n') + '\n' +
                                QString::fromUtf8(kMsgIniValuesTail));
  }
}

// A write past the file size limit, in a process that leaves the signal of the limit
// as it comes, fails like any other: it is said through onWriteFailed, the file keeps
// what it had and no temporary file stays.
TEST(IniFileTest, AWritePastTheFileSizeLimitFailsAndKeepsTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarvexset.ini"));
  {
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 30));
  }
  const QByteArray before = FileBytes(path);
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(2048, [&] {
    IniFile ini(path);
    int failed = 0;
    ini.onWriteFailed = [&failed](int) { ++failed; };
    const bool written = ini.WriteString(QStringLiteral("myset"), QStringLiteral("font"), QString(4096, QChar(u'F')));
    return QStringLiteral("%1 %2").arg(written).arg(failed);
  });
  EXPECT_TRUE(run.ended) << "ended by signal " << run.signal;
  EXPECT_EQ(run.result, QStringLiteral("0 1"));
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tarvexset.ini")});
}

// A file above the limit is not read and never written: its keys read as their
// defaults, writes hold for the run, and the file keeps every byte.
TEST(IniFileTest, AFileAboveTheLimitIsKeptAsItIs) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarvexset.ini"));
  QByteArray text = "[myset]\nfontsize=30\nfont=";
  text += QByteArray(kMaxIniBytes, 'F');
  text += "\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  IniFile ini(path);
  EXPECT_TRUE(ini.Unread());
  int failed = 0;
  ini.onWriteFailed = [&failed](int) { ++failed; };
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 28), 28);
  EXPECT_FALSE(ini.WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 31));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 28), 31) << "held for the run";
  EXPECT_EQ(failed, 0) << "the start said it once already";
  EXPECT_EQ(FileBytes(path), text);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tarvexset.ini")});

  Tsysmain s;
  EXPECT_EQ(LoadStartSettings(s, ini), QString::fromUtf8(kMsgIniUnread));
  EXPECT_EQ(s.font, QStringLiteral("Segoe UI"));

  // At the limit the file is read as any other; below it, also written.
  const QByteArray head = "[myset]\nfontsize=30\n[pad]\nx=";
  for (const qint64 size : {kMaxIniBytes, kMaxIniBytes - 1024}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(head + QByteArray(size - head.size() - 1, 'x') + "\n");
    f.close();
    ini.Reload();
    EXPECT_FALSE(ini.Unread()) << size;
  }
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 28), 30);
  EXPECT_TRUE(ini.WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 31));
  EXPECT_EQ(IniFile(path).ReadInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 28), 31);
}
