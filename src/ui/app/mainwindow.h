#pragma once

#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

#include "ui/app/childfactory.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class TDM;
class TLinkLabel;
class TMdiArea;

// The multiple-document frame: menus, toolbar and status bar, the background picture, and one
// child window per kind. It owns the data module, which closes, compacts and backs up the
// database when the frame is destroyed.
class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // Posted to the frame whenever a child window has been destroyed.
  static constexpr QEvent::Type kChildClosedEvent = QEvent::Type(QEvent::User + 100);

  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // True when the database could not be opened: the application is ending.
  bool terminated() const { return FTerminated; }

  // Opens the child window of a kind, or brings the open one to the front.
  void openChild(TChildKind kind);
  // The open child window of a kind (its frame), or nullptr.
  QMdiSubWindow* childWindow(TChildKind kind) const;
  // The action that opens a kind.
  QAction* childAction(TChildKind kind) const;
  int childCount() const;
  TMdiArea* mdiArea() const { return FMdiArea; }
  const QImage& mdiBackground() const { return FMDIBackground; }

  // True after a restore, whose database the next start opens: main() starts the program anew.
  bool restartRequested() const { return FRestartRequested; }

  // Called when a second start of the program asks for this window.
  void restoreAndRaise();

  QAction* actClassManage = nullptr;
  QAction* actStudentManage = nullptr;
  QAction* actTermScore = nullptr;
  QAction* actYearScore = nullptr;
  QAction* actScoreAnalysis = nullptr;
  QAction* actYearReport = nullptr;
  QAction* actInitData = nullptr;
  QAction* actRestoreData = nullptr;
  QAction* actSetup = nullptr;
  QAction* actExit = nullptr;
  QAction* actHelp = nullptr;
  QAction* actAbout = nullptr;
  QAction* actCloseChild = nullptr;  // Ctrl+F4

  QToolBar* tbMain = nullptr;
  QMenu* mnuOperation = nullptr;
  QLabel* spVersion = nullptr;
  TLinkLabel* spCompany = nullptr;

  // The maker's Chinese name, as the status bar shows it (see README).
  static QString MakerName();

 protected:
  void customEvent(QEvent* event) override;
  QMenu* createPopupMenu() override { return nullptr; }

 private:
  QAction* makeAction(const char* name, const QString& caption, const char* category);
  void createActions();
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void updateToolBar();
  void mergeOperationsMenu();
  void initData();
  void restoreData();
  void setup();
  void about();

  std::unique_ptr<TDM> FDM;
  bool FTerminated = false;
  bool FRestartRequested = false;
  QImage FMDIBackground;
  TMdiArea* FMdiArea = nullptr;
  std::array<QPointer<QMdiSubWindow>, kChildKindCount> FChildren;
  QPointer<QMenu> FMergedMenu;
};
