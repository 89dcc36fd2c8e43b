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

namespace {

bool InstallCatalogue(QCoreApplication* app, const QString& name) {
  for (const QString& folder : TranslationFolders()) {
    auto* translator = new QTranslator(app);
    if (translator->load(name, folder)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace

bool InstallChineseTranslations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  // Every catalogue of a module the program uses: qtbase for the widgets and dialogs, qt_help
  // for the help engine's messages. qt_ alone would pull in modules we lack.
  const bool base = InstallCatalogue(app, QStringLiteral("qtbase_zh_CN"));
  InstallCatalogue(app, QStringLiteral("qt_help_zh_CN"));
  return base;
}
