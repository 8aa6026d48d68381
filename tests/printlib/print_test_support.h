#pragma once
#include <QString>
#include <ostream>

#include "printlib/helpers/lib_message.h"
#include "qt_text.h"


// Records the library's message boxes instead of showing them.
struct RecordedMessages {
  QStringList texts;
  RecordedMessages() {
    SetLibMessageSink([this](const QString& t) { texts << t; });
  }
  ~RecordedMessages() { SetLibMessageSink({}); }
};
