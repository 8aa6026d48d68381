/*
 * Checks how ResolveUpdateParams turns the parsed command line plus an optional settings file into
 * a download URL (durl) and a name (dname). One parameterized test runs every row of a table. For
 * each row it writes the row's settings text under kSettingsFile in a temporary folder, resolves,
 * and compares durl and dname only when the row expects a result. A separate test checks that a
 * name that failed to decode reports ParamFault::BadName, whether it comes from the command line
 * or from the settings file. It also checks that a fully decoded name in any script passes and
 * sets the fault back to None.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "updater/core/update_params.h"

using namespace kestrup;

namespace {

struct ParamCase {
  // Label streamed with each failed expectation, so the failing row can be identified.
  const char* what;
  QStringList args;
  const char* ini;  // "tarvexdoc.ini" text; nullptr: no file
  // Whether resolution must succeed; url and name are compared only when this is true.
  bool ok;
  const char* url;
  const char* name;
};

class ResolveTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ResolveTest, CommandLineAndSettingsFile) {
  const ParamCase& c = GetParam();
  QTemporaryDir dir;
  const QString ini = dir.filePath(QString::fromLatin1(kSettingsFile));
  // With a null ini no file is written, so the resolver is handed a path that does not exist.
  if (c.ini) {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.ini);
  }
  const auto r = ResolveUpdateParams(ParseCommandLine(c.args), ini);
  // Failing rows stop here, and their url and name fields are never read.
  ASSERT_EQ(r.has_value(), c.ok) << c.what;
  if (!c.ok) return;
  EXPECT_EQ(r->durl, QString::fromUtf8(c.url)) << c.what;
  EXPECT_EQ(r->dname, QString::fromUtf8(c.name)) << c.what;
}

const ParamCase kCases[] = {
    {"one parameter", {"http://dl.example/t.fmy@tarvex"}, nullptr, true, "http://dl.example/t.fmy", "tarvex"},
    {"the last non-empty parameter wins",
     {"http://a.example/1@first", "", "https://b.example/2@second", ""},
     nullptr,
     true,
     "https://b.example/2",
     "second"},
    {"two @: the name is all after the first", {"http://h.example/x@tar@vex"}, nullptr, true, "http://h.example/x",
     "tar@vex"},
    {"two @ that put a path into the name", {"http://u@h.example/x@tarvex"}, nullptr, false, "", ""},
    {"no parameter, no settings file", {}, nullptr, false, "", ""},
    {"no parameter, both keys in the settings file",
     {},
     "[sys]\ndurl=http://h.example/x.fmy\ndname=tarvex\n",
     false,
     "",
     ""},
    {"no @, settings file without dname", {"http://h.example/x.fmy"}, "[sys]\ndurl=http://o.example/y\n", false, "",
     ""},
    {"no @, name from the settings file", {"http://h.example/x.fmy"}, "[sys]\ndname=tarvex\n", true,
     "http://h.example/x.fmy", "tarvex"},
    {"no @, the settings file replaces the URL too",
     {"http://h.example/x.fmy"},
     "[sys]\ndurl=https://o.example/y.fmy\ndname=tarvex\n",
     true,
     "https://o.example/y.fmy",
     "tarvex"},
    {"settings file not read when the command line is complete",
     {"http://h.example/x@tarvex"},
     "[sys]\ndurl=http://o.example/y\ndname=other\n",
     true,
     "http://h.example/x",
     "tarvex"},
    {"a name with a separator", {"http://h.example/x@sub/tarvex"}, nullptr, false, "", ""},
    {"a name with a backslash", {"http://h.example/x@a\\tarvex"}, nullptr, false, "", ""},
    {"a name going up", {"http://h.example/x@..tarvex"}, nullptr, false, "", ""},
    {"a bad name from the settings file", {"http://h.example/x"}, "[sys]\ndname=../../bin/sh\n", false, "", ""},
    {"a file URL", {"file:///etc/passwd@tarvex"}, nullptr, false, "", ""},
    {"an ftp URL", {"ftp://h.example/x@tarvex"}, nullptr, false, "", ""},
    {"a URL without host", {"http:///x@tarvex"}, nullptr, false, "", ""},
    {"a URL that is no URL", {"tarvexdoc.fmy@tarvex"}, nullptr, false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, ResolveTest, ::testing::ValuesIn(kCases));

TEST(ResolveFault, ANameThatDidNotDecodeIsItsOwnFault) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QString::fromLatin1(kSettingsFile));
  ParamFault fault = ParamFault::None;
  // The test expects the 0xff byte to leave the name undecoded, which the resolver must report as
  // BadName rather than as a general failure.
  const QString undecoded = QString::fromLocal8Bit("http://h.example/x@tar\xffvex");
  EXPECT_FALSE(ResolveUpdateParams(ParseCommandLine({undecoded}), ini, &fault));
  EXPECT_EQ(fault, ParamFault::BadName);
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The settings file's dname holds byte 0x80. The command line below has no @, so the name must
    // come from this file.
    f.write("[sys]\ndname=tar\x80vex\n");
  }
  EXPECT_FALSE(ResolveUpdateParams(ParseCommandLine({QStringLiteral("http://h.example/x")}), ini, &fault));
  EXPECT_EQ(fault, ParamFault::BadName);
  // A name the decoding took whole goes on, whatever its script.
  const auto ok = ResolveUpdateParams(ParseCommandLine({QString::fromLocal8Bit("http://h.example/x@进出库")}), ini, &fault);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->dname, QStringLiteral("进出库"));
  EXPECT_EQ(fault, ParamFault::None);
}

}  // namespace
