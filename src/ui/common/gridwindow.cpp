/*
 * Implements the frame shared by the grid windows. The constructor takes the object name and title
 * from the ChildKindInfo entry for the kind, and helpers build actions, the operations menu and
 * the tree/grid splitter, all owned by the window. guardLoad turns any std::exception from a load
 * into one error box. watchData creates the TDataWatch; until it is called, markSeen does nothing.
 */
#include "ui/common/gridwindow.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"

TGridWindow::TGridWindow(TChildKind kind, TDatabase& db, QWidget* parent)
    : QWidget(parent), FKind(kind), FDb(db) {
  const TChildKindInfo& info = ChildKindInfo(kind);
  setObjectName(QString::fromUtf8(info.formName));
  setWindowTitle(QString::fromUtf8(info.caption));
}

TGridWindow::~TGridWindow() = default;

QAction* TGridWindow::newAction(const char* name, const QString& caption) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  return action;
}

QMenu* TGridWindow::makeOperationsMenu(const char* objectName) {
  FMenu = new QMenu(QString::fromUtf8(ChildKindInfo(FKind).operationsMenu), this);
  FMenu->setObjectName(QLatin1String(objectName));
  return FMenu;
}

// The box and splitter are parented here, and adding tree and grid to them reparents both into the
// window.
QSplitter* TGridWindow::makePanes(const QString& treeTitle, QWidget* tree, QWidget* grid) {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* box = new QGroupBox(treeTitle, splitter);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(2, 2, 2, 2);
  boxLayout->addWidget(tree);
  splitter->addWidget(box);
  splitter->addWidget(grid);
  return splitter;
}

// Only exceptions derived from std::exception are caught; ErrorText turns each into the text
// appended to the kind's loadError prefix.
bool TGridWindow::guardLoad(const std::function<void()>& load) {
  try {
    load();
    return true;
  } catch (const std::exception& e) {
    showLoadError(ErrorText(e));
    return false;
  }
}

void TGridWindow::showLoadError(const QString& text) {
  ShowError(this, QStringLiteral("错误"), QString::fromUtf8(ChildKindInfo(FKind).loadError) + text);
}

void TGridWindow::watchData(std::function<void()> reload) {
  FWatch = new TDataWatch(this, std::move(reload));
}

void TGridWindow::markSeen() {
  if (FWatch) FWatch->markSeen();
}

// Notifies first and marks seen afterwards, so this window treats the change it just made as
// already seen and does not reload itself on its next activation.
void TGridWindow::dataChangedHere() {
  NotifyDataChanged();
  markSeen();
}
