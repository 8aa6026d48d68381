#pragma once
#include <QString>
#include <ostream>

#include "printlib/helpers/lib_message.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Records the library's message boxes instead of showing them.
struct RecordedMessages {
  QStringList texts;
  RecordedMessages() {
    SetLibMessageSink([this](const QString& t) { texts << t; });
  }
  ~RecordedMessages() { SetLibMessageSink({}); }
};
