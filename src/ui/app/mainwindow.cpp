#include "ui/app/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "core/common/apppaths.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/data/schemaupgrade.h"
#include "ui/app/background.h"
#include "ui/card/yearreportpreview.h"
#include "ui/common/childwindow.h"
#include "ui/common/dialogs.h"
#include "ui/common/linklabel.h"
#include "ui/common/uiresources.h"
#include "ui/help/frmabout.h"
#include "ui/help/help.h"
#include "ui/maintenance/initdata.h"
#include "ui/maintenance/restoredata.h"
#include "ui/maintenance/setup.h"

namespace {

const char* const kCategory = "category";

QIcon ActionIcon(const char* name) {
  return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
}

}  // namespace

QString TfrmMain::MakerName() { return ::MakerName(); }

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  EnsureUiResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/brenlow.png")));

  // The data module comes first; on failure its message is shown and the application ends,
  // but the frame is still built to its end and the exit path still runs.
  {
    // An older database is upgraded on open; on a district that takes a while.
    std::unique_ptr<QProgressDialog> progress;
    const TUpgradeProgress showProgress = [&progress](int done, int total, const QString& what) {
      if (!progress) {
        progress = std::make_unique<QProgressDialog>();
        progress->setWindowTitle(QStringLiteral("数据库升级"));
        progress->setCancelButton(nullptr);
        progress->setMinimumDuration(0);
      }
      progress->setMaximum(total);
      progress->setValue(done);
      progress->setLabelText(what);
      QCoreApplication::processEvents();
    };
    FDM = std::make_unique<TDM>(
        AppHome(),
        [](const QString& caption, const QString& text) { ShowError(nullptr, caption, text); },
        showProgress);
  }
  if (!FDM->isOpen()) {
    FTerminated = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }

  FMdiArea = new TMdiArea(this);
  FMdiArea->setObjectName(QStringLiteral("mdiArea"));
  FMdiArea->setViewMode(QMdiArea::SubWindowView);
  setCentralWidget(FMdiArea);
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, &TfrmMain::mergeOperationsMenu);
  // Closing a child hands over to the one used last, not to the next one made.
  FMdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);

  createActions();
  createMenus();
  createToolBar();
  createStatusBar();

  FMDIBackground = LoadMdiBackground(AppHome(), PrimaryScreenWidth());
  FMdiArea->setBackgroundImage(FMDIBackground);

  TConfig config;
  setWindowTitle(config.AppTitle());
  SetCurrentImportTerm(config.ImportTerm());
  // The size a restore returns to; the program starts maximised.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(area.size() * 4 / 5);
    move(area.center() - rect().center());
  }
}

TfrmMain::~TfrmMain() {
  // Child windows go before the data module that they may still use.
  for (QMdiSubWindow* sub : FMdiArea->subWindowList()) delete sub;
  FDM.reset();
}

QAction* TfrmMain::makeAction(const char* name, const QString& caption, const char* category) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  action->setProperty(kCategory, QLatin1String(category));
  action->setIcon(ActionIcon(name));
  action->setIconVisibleInMenu(true);
  return action;
}

void TfrmMain::createActions() {
  actClassManage = makeAction("actClassManage", QStringLiteral("班级管理(&C)"), "BaseInfo");
  actStudentManage = makeAction("actStudentManage", QStringLiteral("学生基本资料(&S)"), "BaseInfo");
  actTermScore = makeAction("actTermScore", QStringLiteral("学期成绩管理(&T)"), "ScoreManage");
  actYearScore = makeAction("actYearScore", QStringLiteral("年度成绩管理(&Y)"), "ScoreManage");
  actScoreAnalysis =
      makeAction("actScoreAnalysis", QStringLiteral("成绩综合分析(&A)"), "ScoreManage");
  actYearReport =
      makeAction("actYearReport", QStringLiteral("年度体质健康报告(&R)..."), "ScoreManage");
  actInitData = makeAction("actInitData", QStringLiteral("数据初始化(&I)"), "System");
  actRestoreData = makeAction("actRestoreData", QStringLiteral("恢复数据(&R)"), "System");
  actSetup = makeAction("actSetup", QStringLiteral("系统设置(&O)"), "System");
  actExit = makeAction("actExit", QStringLiteral("退出程序(&X)"), "System");
  actHelp = makeAction("actHelp", QStringLiteral("帮助(&H)"), "Help");
  actHelp->setShortcut(QKeySequence(Qt::Key_F1));
  actAbout = makeAction("actAbout", QStringLiteral("关于(&A)..."), "Help");

  const std::pair<QAction*, TChildKind> children[] = {
      {actClassManage, TChildKind::ClassManage},     {actStudentManage, TChildKind::StudentManage},
      {actTermScore, TChildKind::TermScore},         {actYearScore, TChildKind::YearScore},
      {actScoreAnalysis, TChildKind::ScoreAnalysis},
  };
  for (const auto& [action, kind] : children)
    connect(action, &QAction::triggered, this, [this, kind = kind] { openChild(kind); });
  // Ctrl+F4 closes the active child window, as in every multiple-document program (see
  // openChild).
  actCloseChild = new QAction(QStringLiteral("关闭窗口"), this);
  actCloseChild->setObjectName(QStringLiteral("actCloseChild"));
  actCloseChild->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  actCloseChild->setShortcutContext(Qt::WindowShortcut);
  addAction(actCloseChild);
  connect(actCloseChild, &QAction::triggered, FMdiArea, &QMdiArea::closeActiveSubWindow);
  connect(actYearReport, &QAction::triggered, this,
          [this] { ChooseAndPreviewYearReport(this, FDM->PubConn()); });
  connect(actInitData, &QAction::triggered, this, &TfrmMain::initData);
  connect(actRestoreData, &QAction::triggered, this, &TfrmMain::restoreData);
  connect(actSetup, &QAction::triggered, this, &TfrmMain::setup);
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // F1 in a dialog or another window reaches the help through the application's help key.
  connect(actHelp, &QAction::triggered, this, [this] { ShowHelpFor(this); });
  connect(actAbout, &QAction::triggered, this, &TfrmMain::about);
}

void TfrmMain::createMenus() {
  QMenuBar* bar = menuBar();
  QMenu* system = bar->addMenu(QStringLiteral("系统(&S)"));
  system->addAction(actInitData);
  system->addAction(actRestoreData);
  system->addSeparator();
  system->addAction(actSetup);
  system->addSeparator();
  system->addAction(actExit);

  QMenu* base = bar->addMenu(QStringLiteral("基础数据(&B)"));
  base->addAction(actClassManage);
  base->addAction(actStudentManage);

  QMenu* scores = bar->addMenu(QStringLiteral("成绩管理(&M)"));
  scores->addAction(actTermScore);
  scores->addAction(actYearScore);
  scores->addSeparator();
  scores->addAction(actScoreAnalysis);
  scores->addAction(actYearReport);

  // The place of the active child's own operations menu.
  mnuOperation = bar->addMenu(QStringLiteral("操作(&O)"));
  mnuOperation->setObjectName(QStringLiteral("mnuOperation"));

  QMenu* help = bar->addMenu(QStringLiteral("系统帮助(&H)"));
  help->addAction(actHelp);
  help->addAction(actAbout);
}

void TfrmMain::createToolBar() {
  tbMain = addToolBar(QStringLiteral("tbMain"));
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setMovable(false);
  tbMain->setFloatable(false);
  tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbMain->setIconSize(QSize(32, 32));
  tbMain->addAction(actClassManage);
  tbMain->addAction(actStudentManage);
  tbMain->addSeparator();
  tbMain->addAction(actTermScore);
  tbMain->addAction(actYearScore);
  tbMain->addSeparator();
  tbMain->addAction(actScoreAnalysis);
  tbMain->addSeparator();
  tbMain->addAction(actAbout);
}

void TfrmMain::createStatusBar() {
  spVersion = new QLabel(QStringLiteral("主版本:%1").arg(QStringLiteral(BRENLOW_VERSION)), this);
  spVersion->setObjectName(QStringLiteral("spVersion"));
  spCompany = new TLinkLabel(QStringLiteral("版权所有:%1").arg(MakerName()), this, false);
  spCompany->setObjectName(QStringLiteral("spCompany"));
  spCompany->setToolTip(QStringLiteral("关于"));
  connect(spCompany, &TLinkLabel::clicked, this, &TfrmMain::about);
  statusBar()->addPermanentWidget(spVersion);
  statusBar()->addPermanentWidget(spCompany);
}

QAction* TfrmMain::childAction(TChildKind kind) const {
  const std::array<QAction*, kChildKindCount> actions = {
      actClassManage, actStudentManage, actTermScore, actYearScore, actScoreAnalysis};
  return actions[int(kind)];
}

QMdiSubWindow* TfrmMain::childWindow(TChildKind kind) const { return FChildren[int(kind)].data(); }

int TfrmMain::childCount() const {
  int n = 0;
  for (const auto& child : FChildren)
    if (child) ++n;
  return n;
}

namespace {
// A restored child window is at least this large, even in a small main window.
constexpr QSize kSmallestChild(640, 480);
}  // namespace

void TfrmMain::openChild(TChildKind kind) {
  if (QMdiSubWindow* open = childWindow(kind)) {
    FMdiArea->setActiveSubWindow(open);
    open->showMaximized();
    open->raise();
    return;
  }
  QWidget* widget = CreateChildWindow(kind, this);
  if (!widget) return;
  widget->setAttribute(Qt::WA_DeleteOnClose);
  if (widget->windowTitle().isEmpty())
    widget->setWindowTitle(QString::fromUtf8(ChildKindInfo(kind).caption));
  QMdiSubWindow* sub = FMdiArea->addSubWindow(widget);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Each frame's own 关闭 (Ctrl+F4) would be live in every open child at once, and shortcuts
  // that clash do nothing: it works in its menu only; the frame's Ctrl+F4 closes the active one.
  if (QMenu* frameMenu = sub->systemMenu())
    for (QAction* a : frameMenu->actions())
      if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
        a->setShortcutContext(Qt::WidgetShortcut);
  if (QAction* action = childAction(kind)) sub->setWindowIcon(action->icon());
  FChildren[int(kind)] = sub;

  connect(sub, &QObject::destroyed, this,
          [this] { QCoreApplication::postEvent(this, new QEvent(kChildClosedEvent)); });
  // A child that closes or deletes itself takes its frame along.
  QPointer<QMdiSubWindow> frame(sub);
  connect(widget, &QObject::destroyed, this, [this, frame] {
    QMetaObject::invokeMethod(
        this,
        [frame] {
          if (frame) frame->close();
        },
        Qt::QueuedConnection);
  });

  // What a restore returns to: most of the area and never less than the window needs; the
  // frame's own first size is too small to work in.
  const QSize area = FMdiArea->viewport()->size().expandedTo(kSmallestChild);
  sub->resize(
      (area * 4 / 5).expandedTo(sub->sizeHint()).expandedTo(kSmallestChild).boundedTo(area));
  sub->move((area.width() - sub->width()) / 2, (area.height() - sub->height()) / 2);
  sub->showMaximized();
  FMdiArea->setActiveSubWindow(sub);
  mergeOperationsMenu();
  updateToolBar();
}

void TfrmMain::customEvent(QEvent* event) {
  if (event->type() == kChildClosedEvent) {
    updateToolBar();
    mergeOperationsMenu();
    return;
  }
  QMainWindow::customEvent(event);
}

void TfrmMain::updateToolBar() { tbMain->setVisible(childCount() == 0); }

void TfrmMain::mergeOperationsMenu() {
  QMenu* menu = nullptr;
  if (QMdiSubWindow* active = FMdiArea->activeSubWindow())
    if (auto* child = dynamic_cast<TChildWindow*>(active->widget())) menu = child->operationsMenu();
  if (menu != FMergedMenu) {
    if (FMergedMenu) menuBar()->removeAction(FMergedMenu->menuAction());
    FMergedMenu = menu;
    if (menu) menuBar()->insertMenu(mnuOperation->menuAction(), menu);
  }
  mnuOperation->menuAction()->setVisible(!FMergedMenu);
}

void TfrmMain::restoreAndRaise() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfrmMain::initData() {
  TfrmInitData dlg(this, *FDM);
  if (dlg.exec() == QDialog::Accepted) close();
}

void TfrmMain::about() {
  TfrmAbout dlg(this, *FDM);
  dlg.exec();
}

void TfrmMain::restoreData() {
  // A restore ends the program; what a window still holds unsaved would be lost.
  for (const auto& sub : FChildren) {
    auto* child = sub ? dynamic_cast<TChildWindow*>(sub->widget()) : nullptr;
    if (child && child->hasUnsavedInput()) {
      FMdiArea->setActiveSubWindow(sub);
      ShowWarning(this, QStringLiteral("恢复数据"),
                  QStringLiteral("“%1”窗口中有尚未保存的输入,请先保存或关闭该窗口,再恢复数据。")
                      .arg(sub->widget()->windowTitle()));
      return;
    }
  }
  TfrmRestoreData dlg(this, *FDM);
  if (dlg.exec() != QDialog::Accepted) return;
  // The connection is closed now; no window may use it again.
  for (QMdiSubWindow* sub : FMdiArea->subWindowList()) delete sub;
  FRestartRequested =
      AskYesNo(this, QStringLiteral("恢复数据"),
               QStringLiteral("数据已恢复,需要重新启动程序才能使用。是否现在重新启动?"), false);
  close();
}

void TfrmMain::setup() {
  TfrmSetup dlg(this);
  // Imports must go to the term just chosen, not to the one read at start.
  if (dlg.exec() == QDialog::Accepted) SetCurrentImportTerm(TConfig().ImportTerm());
}
