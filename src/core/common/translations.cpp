#include "core/common/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

QStringList TranslationFolders() {
  QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  // Debian's qt6-translations-l10n, should the library have been built for another prefix.
  const QString debian = QStringLiteral("/usr/share/qt6/translations");
  if (!folders.contains(debian)) folders << debian;
  folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
  return folders;
}

bool InstallChineseTranslations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  for (const QString& folder : TranslationFolders()) {
    auto* translator = new QTranslator(app);
    // qtbase holds the texts of the widgets and dialogs; qt_ would pull in modules we lack.
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
    delete translator;
  }
  return false;
}
