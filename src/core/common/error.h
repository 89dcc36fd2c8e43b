#pragma once

#include <QString>
#include <stdexcept>

// What kind of failure an error is, where a caller answers one kind differently.
enum class TErrorKind {
  Failed,       // the job could not be done (the message says why)
  NothingToDo,  // there was nothing to work on: told as information, not as an error
};

// The one error the core throws: a kind and a message a user may see (Chinese where it reaches
// a window). The windows and the command line catch it in one place each.
class TError : public std::runtime_error {
 public:
  explicit TError(const QString& message, TErrorKind kind = TErrorKind::Failed)
      : std::runtime_error(message.toStdString()), FMessage(message), FKind(kind) {}
  const QString& message() const { return FMessage; }
  TErrorKind kind() const { return FKind; }

 private:
  QString FMessage;
  TErrorKind FKind;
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
