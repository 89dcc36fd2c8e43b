#pragma once

#include <QApplication>

// The application object: an exception that no window caught while an event was being
// handled ends up here and is shown in a message box; the program goes on.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of an uncaught error (the general error report).
void ReportUnhandledError(const QString& text);
