#pragma once

#include <QString>
#include <stdexcept>

// An error whose message a user may see (Chinese where it reaches a window).
class TError : public std::runtime_error {
 public:
  explicit TError(const QString& message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& message() const { return FMessage; }

 private:
  QString FMessage;
};

// An error reported by the database engine.
class TDbError : public TError {
 public:
  using TError::TError;
};

// The text of any exception, for message boxes and the command line.
inline QString ErrorText(const std::exception& e) {
  if (auto* err = dynamic_cast<const TError*>(&e)) return err->message();
  return QString::fromUtf8(e.what());
}
