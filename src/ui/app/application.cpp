#include "ui/app/application.h"

#include <QLocale>

#include "core/common/error.h"
#include "core/common/translations.h"
#include "ui/common/dialogs.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Without the file the message boxes still speak Chinese (see the message service).
  InstallChineseTranslations();
  // Dates, month and day names in Chinese whatever the system's own language.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ReportUnhandledError(ErrorText(e));
  } catch (...) {
    ReportUnhandledError(QStringLiteral("发生未知错误"));
  }
  return false;
}

void ReportUnhandledError(const QString& text) {
  ShowError(QApplication::activeWindow(), QStringLiteral("错误"), text);
}
