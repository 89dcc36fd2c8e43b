#pragma once

#include <QString>
#include <memory>

// Opens a file or web address with its default program. The UI installs one that uses the
// desktop; tests install one that only records what would have been opened.
class TShell {
 public:
  virtual ~TShell() = default;
  virtual bool open(const QString& fileOrUrl) = 0;
};

// The process' shell; by default one that opens nothing (the command line, tests).
TShell& Shell();
// Replaces the process' shell; returns the previous one.
std::unique_ptr<TShell> SetShell(std::unique_ptr<TShell> shell);

// A shell that records what it was asked to open.
class TRecordingShell : public TShell {
 public:
  bool open(const QString& fileOrUrl) override {
    opened = fileOrUrl;
    ++count;
    return true;
  }
  QString opened;
  int count = 0;
};
