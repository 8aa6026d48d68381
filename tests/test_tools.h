#pragma once
// Programs some tests read their results with, which are not part of what is tested
// (poppler-utils' pdftotext and pdfinfo read a written PDF back). One rule for all of
// them: a test that needs one that is not installed is skipped, naming the program and
// its package, so the test command's list of skipped tests shows what was not checked.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>
#include <string>

namespace testtools {

// The Debian package that brings program.
inline std::string PackageOf(const std::string& program) {
  if (program == "pdftotext" || program == "pdfinfo") return "poppler-utils";
  if (program == "zbarimg") return "zbar-tools";
  return program;
}

inline bool Installed(const char* program) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

}  // namespace testtools

// In a test body or a fixture's SetUp: skips the rest of the test when program is
// not installed.
#define SKIP_WITHOUT_TOOL(program)                                                                    \
  do {                                                                                                \
    if (!testtools::Installed(program))                                                               \
      GTEST_SKIP() << (program) << " (" << testtools::PackageOf(program) << ") is not installed, so " \
                   << "this test cannot read its result back";                                        \
  } while (0)
