#pragma once
// The one error the print library raises: a refused template or data text, a page
// model asked for something it does not hold, a window that could not be shown. The
// message is meant for the user.
#include <QString>
#include <stdexcept>

class PrintError : public std::runtime_error {
 public:
  explicit PrintError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};
