/*
 * Shows the help in one shared window per process, with contents, index and search tabs beside a
 * browser that reads qthelp pages from the help engine. Instance creates the window on first use
 * and centres it over the caller. While a modal dialog is up, Instance moves the window under that
 * dialog. A TModalOwner filter on the dialog hands the window back to the desktop when the dialog
 * hides or closes. Each page change in the browser selects the matching contents entry, and the
 * history buttons follow the browser's back and forward state. Without an engine, the tabs are
 * disabled and a label shows THelp's error.
 */
#include "ui/help/frmhelp.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/help/help.h"

namespace {

// A QPointer, so it reads null once the window has deleted itself on close, and the next Instance
// builds a new window.
QPointer<TfrmHelp>& TheWindow() {
  static QPointer<TfrmHelp> window;
  return window;
}

// Moves the window under a new owner (nullptr: its own), where it was and as visible as it was.
void Reparent(TfrmHelp* window, QWidget* owner) {
  // Nothing to do when the window is already under that owner.
  if (window->parentWidget() == owner) return;
  // setParent hides the widget and may move it, so the place and the visibility are saved first
  // and restored after.
  const QRect where = window->geometry();
  // Not isVisible(): an owner that hides has hidden the window first, without the user.
  const bool shown = !window->isHidden();
  // Qt::Window keeps it a top-level window of its own even when it has a parent.
  window->setParent(owner, Qt::Window);
  window->setGeometry(where);
  if (shown) window->show();
}

// While a modal dialog is up the help window belongs to it, or the dialog would block it; when
// the dialog goes the window is handed back before it can go along with the dialog.
class TModalOwner : public QObject {
 public:
  static constexpr const char* kName = "helpWindowOwner";
  // Parented to the dialog, the filter is deleted along with it.
  explicit TModalOwner(QWidget* modal) : QObject(modal) {
    setObjectName(QLatin1String(kName));
    modal->installEventFilter(this);
  }

 protected:
  // Always returns false, so the dialog still receives every event it is sent.
  bool eventFilter(QObject* watched, QEvent* event) override {
    QPointer<TfrmHelp> help = TheWindow();
    // Acts only when the help window is owned by the dialog being watched; a hide or close of any
    // other window is ignored.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) && help &&
        help->parentWidget() == watched) {
      Reparent(help, nullptr);
      // A modal dialog under the one that went takes it next, as F1 there would.
      QTimer::singleShot(0, help, [help] {
        // Runs from the event loop after the hide, when the active modal widget is the next one
        // down, if any. The QPointer copy skips a window deleted meanwhile, and a hidden help
        // window stays unowned.
        QWidget* modal = QApplication::activeModalWidget();
        if (help && modal && help->isVisible()) TfrmHelp::Instance(modal);
      });
    }
    return false;
  }
};

// A screen reader hears the help as a window with its title, not as an unnamed pane.
QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object) {
  // Any other class, or a non-widget object, returns nullptr so the next factory or Qt's default
  // is used.
  if (className == QLatin1String("TfrmHelp") && object && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  return nullptr;
}

// Centres the window's frame on the frame of the context's top-level window; without a context Qt
// places it.
void PlaceOver(QWidget* window, QWidget* context) {
  if (!context || !context->window()) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(context->window()->frameGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace

// Internal links are followed inside the browser; external links are not handed to the system.
THelpBrowser::THelpBrowser(QHelpEngine* engine, QWidget* parent)
    : QTextBrowser(parent), FEngine(engine) {
  setOpenLinks(true);
  setOpenExternalLinks(false);
}

// qthelp URLs are read from the help engine's data. Any other scheme, or any URL when there is no
// engine, goes to QTextBrowser's own loading.
QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  if (FEngine && name.scheme() == QLatin1String("qthelp")) return FEngine->fileData(name);
  return QTextBrowser::loadResource(type, name);
}

// Returns the window if it exists, without creating it or changing its owner.
TfrmHelp* TfrmHelp::Existing() { return TheWindow().data(); }

TfrmHelp* TfrmHelp::Instance(QWidget* context) {
  if (!TheWindow()) {
    // A window of its own, not owned by a window that may close first.
    TheWindow() = new TfrmHelp(nullptr);
    PlaceOver(TheWindow(), context);
  }
  TfrmHelp* help = TheWindow().data();
  // A modal dialog blocks every window but its own: the one help window becomes its own
  // while it is up, or it could not be scrolled or searched.
  QWidget* modal = QApplication::activeModalWidget();
  // Skipped when the modal widget is the help itself, lies inside it, or already owns it.
  if (modal && modal != help && !help->isAncestorOf(modal) && help->parentWidget() != modal) {
    // By name: without Q_OBJECT, findChild<TModalOwner*> would take any child object.
    if (!modal->findChild<QObject*>(QLatin1String(TModalOwner::kName), Qt::FindDirectChildrenOnly))
      new TModalOwner(modal);
    Reparent(help, modal);
  }
  return help;
}

TfrmHelp::~TfrmHelp() = default;

TfrmHelp::TfrmHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
  // The accessibility factory is installed once per process, by the first window built.
  static const bool accessible = (QAccessible::installFactory(HelpWindowAccessible), true);
  Q_UNUSED(accessible);
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(QStringLiteral("帮助"));
  // Deletion on close clears the guarded pointer. Closing the help never ends the program, even
  // when it is the last window shown.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  // Null when the help could not be loaded; each later use checks for it.
  QHelpEngine* engine = THelp::Instance().engine();
  // In this order: the order of creation is the order of the Tab key.
  tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("tabsHelp"));
  browser = new THelpBrowser(engine, this);
  browser->setObjectName(QStringLiteral("browser"));
  browser->setAccessibleName(QStringLiteral("帮助内容"));
  QWidget* indexPage = createIndexPage();
  QWidget* searchPage = createSearchPage();
  lblError = new QLabel(this);
  lblError->setObjectName(QStringLiteral("lblError"));
  lblError->setWordWrap(true);
  // Shown only without an engine, and then the label carries THelp's error text.
  lblError->setVisible(engine == nullptr);
  if (!engine) lblError->setText(THelp::Instance().error());
  // Needs the index page's layout from createIndexPage, into which it puts the index list.
  createContentsAndIndex(indexPage);
  tabs->addTab(tvContents, QStringLiteral("目录"));
  tabs->addTab(indexPage, QStringLiteral("索引"));
  tabs->addTab(searchPage, QStringLiteral("搜索"));
  // Models are connected only with an engine. Search, hit opening and the history buttons are
  // connected either way.
  if (engine)
    connectContentsAndIndex(engine);
  else
    tabs->setEnabled(false);
  connect(btnSearch, &QPushButton::clicked, this, [this] { search(edtSearch->text()); });
  connect(edtSearch, &QLineEdit::returnPressed, this, [this] { search(edtSearch->text()); });
  // Activation and a single click both open a hit. A page reached twice is not reloaded by
  // showPage, but the highlighting runs again.
  connect(lstSearch, &QListWidget::itemActivated, this, &TfrmHelp::openHit);
  connect(lstSearch, &QListWidget::itemClicked, this, &TfrmHelp::openHit);
  QHBoxLayout* buttons = createHistoryButtons();
  layOut(buttons);
}

// Holds only the keyword box; createContentsAndIndex adds the list under it later through this
// page's layout.
QWidget* TfrmHelp::createIndexPage() {
  auto* indexPage = new QWidget(this);
  edtIndex = new QLineEdit(indexPage);
  edtIndex->setObjectName(QStringLiteral("edtIndex"));
  edtIndex->setPlaceholderText(QStringLiteral("输入要查找的关键词"));
  edtIndex->setAccessibleName(QStringLiteral("索引关键词"));
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->addWidget(edtIndex);
  return indexPage;
}

// Search box and button share a line, followed by the count line and the result list, which takes
// the spare height.
QWidget* TfrmHelp::createSearchPage() {
  auto* searchPage = new QWidget(this);
  edtSearch = new QLineEdit(searchPage);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setPlaceholderText(QStringLiteral("输入要搜索的文字"));
  edtSearch->setAccessibleName(QStringLiteral("搜索文字"));
  btnSearch = new QPushButton(QStringLiteral("搜索(&S)"), searchPage);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  lblSearch = new QLabel(searchPage);
  lblSearch->setObjectName(QStringLiteral("lblSearch"));
  lstSearch = new QListWidget(searchPage);
  lstSearch->setObjectName(QStringLiteral("lstSearch"));
  lstSearch->setAccessibleName(QStringLiteral("搜索结果"));
  lstSearch->setWordWrap(true);
  auto* searchLine = new QHBoxLayout;
  searchLine->addWidget(edtSearch, 1);
  searchLine->addWidget(btnSearch);
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->addLayout(searchLine);
  searchLayout->addWidget(lblSearch);
  searchLayout->addWidget(lstSearch, 1);
  return searchPage;
}

// The contents tree on its tab and the index list below the index page's keyword box.
void TfrmHelp::createContentsAndIndex(QWidget* indexPage) {
  tvContents = new QTreeView(this);
  tvContents->setObjectName(QStringLiteral("tvContents"));
  tvContents->setAccessibleName(QStringLiteral("目录"));
  tvContents->setHeaderHidden(true);
  tvContents->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvIndex = new QListView(indexPage);
  lvIndex->setObjectName(QStringLiteral("lvIndex"));
  lvIndex->setAccessibleName(QStringLiteral("索引"));
  lvIndex->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvIndex->setUniformItemSizes(true);
  // The static_cast assumes the page's layout is the QVBoxLayout that createIndexPage made.
  static_cast<QVBoxLayout*>(indexPage->layout())->addWidget(lvIndex, 1);
}

void TfrmHelp::connectContentsAndIndex(QHelpEngine* engine) {
  QHelpContentModel* contents = engine->contentModel();
  tvContents->setModel(contents);
  // Contents may still be being built. When they are ready, the top level is expanded and the page
  // already shown is selected.
  connect(contents, &QHelpContentModel::contentsCreated, this, [this] {
    tvContents->expandToDepth(0);
    syncContents(currentPage());
  });
  // If the contents were built already, the signal will not come, so the tree is expanded now.
  if (!contents->isCreatingContents()) tvContents->expandToDepth(0);
  auto openContents = [this, contents](const QModelIndex& index) {
    if (QHelpContentItem* item = contents->contentItemAt(index)) showPage(item->url());
  };
  connect(tvContents, &QTreeView::activated, this, openContents);
  connect(tvContents, &QTreeView::clicked, this, openContents);
  QHelpIndexModel* index = engine->indexModel();
  lvIndex->setModel(index);
  // Filters the index to the typed text and selects the best match it returns; with no valid match
  // the current entry stays.
  connect(edtIndex, &QLineEdit::textChanged, this, [this, index](const QString& text) {
    const QModelIndex best = index->filter(text);
    if (best.isValid()) lvIndex->setCurrentIndex(best);
  });
  // Enter opens the current entry; openIndexEntry does nothing for an invalid index.
  connect(edtIndex, &QLineEdit::returnPressed, this,
          [this] { openIndexEntry(lvIndex->currentIndex()); });
  connect(lvIndex, &QListView::activated, this, &TfrmHelp::openIndexEntry);
  connect(lvIndex, &QListView::clicked, this, &TfrmHelp::openIndexEntry);
}

QHBoxLayout* TfrmHelp::createHistoryButtons() {
  btnBack = new QPushButton(QStringLiteral("后退(&B)"), this);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnBack->setEnabled(false);
  btnForward = new QPushButton(QStringLiteral("前进(&F)"), this);
  btnForward->setObjectName(QStringLiteral("btnForward"));
  btnForward->setEnabled(false);
  btnHome = new QPushButton(QStringLiteral("首页(&H)"), this);
  btnHome->setObjectName(QStringLiteral("btnHome"));
  // Back and forward are enabled only while the browser reports history in that direction.
  connect(btnBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
  connect(btnForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
  connect(btnHome, &QPushButton::clicked, this, [this] { showPage(THelp::Instance().homePage()); });
  connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QWidget::setEnabled);
  connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QWidget::setEnabled);
  // Every page change, whether from a link, a button or a search hit, moves the contents selection
  // to that page.
  connect(browser, &QTextBrowser::sourceChanged, this, &TfrmHelp::syncContents);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBack);
  buttons->addWidget(btnForward);
  buttons->addWidget(btnHome);
  buttons->addStretch();
  return buttons;
}

// The history buttons above the tabs and the page, which share the width.
void TfrmHelp::layOut(QHBoxLayout* buttons) {
  auto* splitter = new QSplitter(this);
  splitter->addWidget(tabs);
  splitter->addWidget(browser);
  // The page side takes any extra width on resize; 260 and 700 pixels are only the starting split.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 700});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(lblError);
  layout->addWidget(splitter, 1);
  resize(1000, 700);
}

QUrl TfrmHelp::currentPage() const { return browser->source(); }

// An unknown key, or one without a page, falls back to the home page.
void TfrmHelp::showKey(const QString& key) {
  QUrl page = THelp::Instance().pageOf(key);
  if (page.isEmpty()) page = THelp::Instance().homePage();
  showPage(page);
}

void TfrmHelp::showPage(const QUrl& url) {
  // Example: with help.html open, showing help.html#scores scrolls to the anchor, while help.html
  // again does nothing. This keeps the history and the scroll position.
  if (url.isEmpty()) return;
  if (url.adjusted(QUrl::RemoveFragment) == browser->source().adjusted(QUrl::RemoveFragment) &&
      url.fragment().isEmpty())
    return;
  browser->setSource(url, QTextDocument::HtmlResource);
}

void TfrmHelp::search(const QString& text) {
  // Keeps the box in step when the call comes from outside with a different text.
  if (edtSearch->text() != text) edtSearch->setText(text);
  // Brings the search tab forward, found as the page that holds the result list.
  tabs->setCurrentIndex(tabs->indexOf(lstSearch->parentWidget()));
  lstSearch->clear();
  // The whitespace-collapsed text drives the count line and what openHit highlights.
  FLastSearch = text.simplified();
  const QList<THelpHit> hits = THelp::Instance().search(text);
  for (const THelpHit& hit : hits) {
    // Title on the first line and excerpt below it; the URL rides in the item's user data for
    // openHit.
    auto* item = new QListWidgetItem(hit.title + QLatin1Char('\n') + hit.excerpt, lstSearch);
    item->setData(Qt::UserRole, hit.url);
    item->setToolTip(hit.excerpt);
  }
  // Empty text clears the line. Otherwise it reports no page found, or the count, e.g. three hits
  // show 找到3个页面。
  lblSearch->setText(FLastSearch.isEmpty() ? QString()
                     : hits.isEmpty() ? QStringLiteral("没有找到包含“%1”的页面。").arg(FLastSearch)
                                      : QStringLiteral("找到%1个页面。").arg(hits.size()));
}

void TfrmHelp::openHit(QListWidgetItem* item) {
  if (!item) return;
  const QUrl url = item->data(Qt::UserRole).toUrl();
  // Only a page opened from the hits shows the searched word; one opened later does not.
  showPage(url);
  browser->moveCursor(QTextCursor::Start);
  // Highlights only the first word: a search for "run test" looks for "run" from the top of the
  // page.
  browser->find(FLastSearch.section(QLatin1Char(' '), 0, 0));
}

void TfrmHelp::openIndexEntry(const QModelIndex& index) {
  QHelpEngine* engine = THelp::Instance().engine();
  if (!engine || !index.isValid()) return;
  // A keyword may link to several pages; the first is opened and the rest are ignored.
  const QList<QHelpLink> links = engine->documentsForKeyword(index.data().toString());
  if (!links.isEmpty()) showPage(links.first().url);
}

namespace {

// Depth-first search of the contents tree for an entry whose URL, without its fragment, equals
// url. Returns an invalid index when none matches.
QModelIndex FindPage(QHelpContentModel* model, const QModelIndex& parent, const QUrl& url) {
  for (int row = 0; row < model->rowCount(parent); ++row) {
    const QModelIndex index = model->index(row, 0, parent);
    if (QHelpContentItem* item = model->contentItemAt(index))
      if (item->url().adjusted(QUrl::RemoveFragment) == url) return index;
    const QModelIndex inside = FindPage(model, index, url);
    if (inside.isValid()) return inside;
  }
  return {};
}

}  // namespace

void TfrmHelp::syncContents(const QUrl& url) {
  QHelpEngine* engine = THelp::Instance().engine();
  // Skipped while the contents are being built; the contentsCreated handler syncs the page once
  // they are ready.
  if (!engine || url.isEmpty() || engine->contentModel()->isCreatingContents()) return;
  const QModelIndex index =
      FindPage(engine->contentModel(), QModelIndex(), url.adjusted(QUrl::RemoveFragment));
  // A page missing from the contents leaves the selection as it was.
  if (index.isValid()) tvContents->setCurrentIndex(index);
}
