/*
 * Finds the delivered help files, copies the .qch and .qhc into a cache folder, and opens one
 * QHelpEngine over that copy on first use. It answers key-to-page lookups and runs a plain-text
 * search over page texts that are loaded once. HelpKeyOf walks up from a widget to the nearest
 * window that has a page, and ShowHelp brings the help window forward at that page. An
 * application-wide event filter turns an unmodified F1 into ShowHelpFor. SetDeliveredFolder resets
 * the shared state: help windows, engine, page list and error.
 */
#include "ui/help/help.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpLink>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include "core/common/apppaths.h"
#include "ui/help/frmhelp.h"

namespace {

const QString kCollection = QStringLiteral("brenlow.qhc");
const QString kDocumentation = QStringLiteral("brenlow.qch");

// A function-local static, so the override exists before any caller reads it; an empty string
// means no override.
QString& DeliveredFolderOverride() {
  static QString folder;
  return folder;
}

// Brings the cached copy up to the delivered file; false when that cannot be done.
bool Refresh(const QString& from, const QString& to) {
  // The copy is kept when it has the same size and is not older. With equal sizes but a newer
  // delivered file, the copy is replaced. QFile::copy does not overwrite, hence the remove first.
  const QFileInfo source(from), copy(to);
  if (copy.exists() && copy.size() == source.size() && copy.lastModified() >= source.lastModified())
    return true;
  QFile::remove(to);
  return QFile::copy(from, to);
}

QString Title(const QString& html) {
  // Without DotMatchesEverything a title split across lines does not match, and the page gets an
  // empty title.
  static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
  const QRegularExpressionMatch m = title.match(html);
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

THelp& THelp::Instance() {
  static THelp help;
  return help;
}

QString THelp::DeliveredFolder() {
  if (!DeliveredFolderOverride().isEmpty()) return DeliveredFolderOverride();
  const QString beside =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
  // The folder beside the program is used only when the .qch is really there; otherwise the
  // application folder is used without checking it.
  if (QFileInfo::exists(QDir(beside).filePath(kDocumentation))) return beside;
  return AppFile(QStringLiteral("help"));
}

void THelp::SetDeliveredFolder(const QString& folder) {
  DeliveredFolderOverride() = folder;
  while (TfrmHelp* window = TfrmHelp::Existing()) delete window;
  // QPointer turns null when its QObject is deleted, so FEngine is null afterwards, and deleting a
  // null engine does nothing.
  delete Instance().FEngine.data();
  Instance().FPages.clear();
  Instance().FPagesLoaded = false;
  Instance().FError.clear();
}

QHelpEngine* THelp::engine() {
  if (FEngine) return FEngine.data();
  const QDir delivered(DeliveredFolder());
  if (!QFileInfo::exists(delivered.filePath(kDocumentation)) ||
      !QFileInfo::exists(delivered.filePath(kCollection))) {
    FError = QStringLiteral("找不到帮助文件:") +
             QDir::toNativeSeparators(delivered.filePath(kDocumentation));
    return nullptr;
  }
  // When no cache location is known, a "brenlow" folder under the temp folder is used instead.
  QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty()) cache = QDir::temp().filePath(QStringLiteral("brenlow"));
  const QDir folder(QDir(cache).filePath(QStringLiteral("help")));
  if (!QDir().mkpath(folder.path()) ||
      !Refresh(delivered.filePath(kDocumentation), folder.filePath(kDocumentation)) ||
      !Refresh(delivered.filePath(kCollection), folder.filePath(kCollection))) {
    FError = QStringLiteral("无法写入帮助缓存文件夹:") + QDir::toNativeSeparators(folder.path());
    return nullptr;
  }
  // Parented to qApp, so the engine ends with the application and FEngine then turns null.
  auto* engine = new QHelpEngine(folder.filePath(kCollection), qApp);
  // The engine writes into its collection, which is why it opens the cached copy and not the
  // delivered file.
  engine->setReadOnly(false);
  engine->setUsesFilterEngine(true);
  if (!engine->setupData()) {
    FError = QStringLiteral("帮助文件无法打开:") + engine->error();
    // FEngine stays null, so the next call tries again from scratch.
    delete engine;
    return nullptr;
  }
  FEngine = engine;
  return engine;
}

QUrl THelp::pageOf(const QString& key) {
  QHelpEngine* help = engine();
  if (!help || key.isEmpty()) return {};
  const QList<QHelpLink> links = help->documentsForIdentifier(key);
  return links.isEmpty() ? QUrl() : links.first().url;
}

QUrl THelp::homePage() {
  QHelpEngine* help = engine();
  if (!help) return {};
  const QStringList names = help->registeredDocumentations();
  if (names.isEmpty()) return {};
  // The home page is guide/index.html of the first registered documentation.
  return QUrl(QStringLiteral("qthelp://%1/guide/index.html").arg(names.first()));
}

void THelp::loadPages() {
  if (FPagesLoaded) return;
  // The flag is set before the engine is opened. If opening fails, the page list stays empty for
  // later searches until SetDeliveredFolder clears the flag.
  FPagesLoaded = true;
  QHelpEngine* help = engine();
  if (!help) return;
  for (const QString& name : help->registeredDocumentations()) {
    for (const QUrl& url : help->files(name, QString(), QStringLiteral("html"))) {
      const QString html = QString::fromUtf8(help->fileData(url));
      QTextDocument doc;
      doc.setHtml(html);
      FPages.append({Title(html), url, doc.toPlainText()});
    }
  }
  // The contents' order: the guide's own page names sort in no useful way.
  const QUrl home = homePage();
  // Moves the home page to the front and keeps files() order for the rest: [a, home, b] becomes
  // [home, a, b].
  std::stable_sort(FPages.begin(), FPages.end(), [&home](const TPage& a, const TPage& b) {
    return a.url == home && b.url != home;
  });
}

QList<THelpHit> THelp::search(const QString& query) {
  loadPages();
  // "  体育  成绩 " gives ["体育", "成绩"]; a blank query gives no hits.
  const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QList<THelpHit> hits;
  if (words.isEmpty()) return hits;
  for (const TPage& page : FPages) {
    bool all = true;
    for (const QString& word : words)
      if (!page.text.contains(word, Qt::CaseInsensitive)) all = false;
    if (!all) continue;
    // The excerpt starts 20 characters before the first word and runs 60 characters. A match at
    // 150 gives 130..190 with a leading ellipsis; a match at 5 starts at 0 with none.
    const int at = page.text.indexOf(words.first(), 0, Qt::CaseInsensitive);
    const int from = std::max(0, at - 20);
    QString excerpt = page.text.mid(from, 60).simplified();
    if (from > 0) excerpt.prepend(QStringLiteral("…"));
    hits.append({page.title, page.url, excerpt});
  }
  return hits;
}

QString HelpKeyOf(QWidget* widget) {
  THelp& help = THelp::Instance();
  // Up from the widget: a child window inside the main window is not a window of its own.
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    // At a main window, the active MDI child's page is tried before the main window's own name.
    if (auto* main = qobject_cast<QMainWindow*>(w))
      if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
        if (QMdiSubWindow* sub = area->activeSubWindow())
          if (sub->widget() && !help.pageOf(sub->widget()->objectName()).isEmpty())
            return sub->widget()->objectName();
    if (!w->objectName().isEmpty() && !help.pageOf(w->objectName()).isEmpty())
      return w->objectName();
  }
  // An empty key makes the help window show its first page.
  return {};
}

void ShowHelp(const QString& key, QWidget* context) {
  TfrmHelp* window = TfrmHelp::Instance(context);
  window->showKey(key);
  window->show();
  window->raise();
  window->activateWindow();
}

void ShowHelpFor(QWidget* widget) { ShowHelp(HelpKeyOf(widget), widget); }

namespace {

class THelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Installed on qApp, so this sees events for every object; only an F1 press with no modifier
    // is taken.
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // The help window's own F1 would only show the page it is already on.
    if (qobject_cast<TfrmHelp*>(widget->window())) return true;
    ShowHelpFor(widget);
    // Returning true keeps F1 from reaching the widget.
    return true;
  }
};

}  // namespace

void InstallHelpKey() {
  // Installing a second time does nothing while the filter lives; once it is deleted, a new filter
  // can be installed.
  static QPointer<THelpKeyFilter> filter;
  if (filter) return;
  filter = new THelpKeyFilter(qApp);
  qApp->installEventFilter(filter);
}
