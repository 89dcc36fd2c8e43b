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

// An error reported by the database engine; code is SQLite's extended result code (0 when
// the error is the program's own).
class TDbError : public TError {
 public:
  explicit TDbError(const QString& message, int code = 0) : TError(message), FCode(code) {}
  int code() const { return FCode; }
  int primaryCode() const { return FCode & 0xff; }

 private:
  int FCode = 0;
};

// The text of any exception, for message boxes and the command line.
inline QString ErrorText(const std::exception& e) {
  if (auto* err = dynamic_cast<const TError*>(&e)) return err->message();
  return QString::fromUtf8(e.what());
}
