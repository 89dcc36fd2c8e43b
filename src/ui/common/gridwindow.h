#pragma once

// The frame the class, student, term and year windows share:
//   - the database they read and write, handed in by the child factory (ui/app/childfactory.cpp);
//   - object name, caption and operations menu caption from the child-window table;
//   - the grade/class tree in a titled box beside the grid (makePanes);
//   - actions made from a table (makeActions);
//   - one place where a failed load of the tree or the grid is shown (guardLoad): the table's
//     text, e.g. "查询发生错误:", and the error, caption "错误"; nothing escapes to the
//     application's event handler;
//   - the data watch: a change made elsewhere reloads the window when it is next activated.
// A further window of this shape:
//   class TfrmX : public TGridWindow {
//     TfrmX(TDatabase& db, QWidget* parent) : TGridWindow(TChildKind::X, db, parent) {
//       makeActions(this, {{&actNew, "actNew", "新增(&N)", &TfrmX::actNewExecute}, ...});
//       layout->addWidget(makePanes(QStringLiteral("班级列表:"), tree, grid));
//       watchData([this] { reload(); });
//     }
//   };

#include <QWidget>
#include <functional>
#include <initializer_list>

#include "ui/common/childkind.h"
#include "ui/common/childwindow.h"

class QAction;
class QMenu;
class QSplitter;
class TDataWatch;
class TDatabase;

class TGridWindow : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  ~TGridWindow() override;

  QMenu* operationsMenu() const override { return FMenu; }
  TChildKind kind() const { return FKind; }
  TDatabase& Connection() const { return FDb; }

 protected:
  TGridWindow(TChildKind kind, TDatabase& db, QWidget* parent);

  // One action: where the window keeps it, object name, caption and what it runs (nullptr: the
  // window connects it itself).
  template <class TWindow>
  struct TActionDef {
    QAction** action;
    const char* name;
    const char* caption;
    void (TWindow::*execute)();
  };
  template <class TWindow>
  void makeActions(TWindow* window, std::initializer_list<TActionDef<TWindow>> defs) {
    for (const TActionDef<TWindow>& d : defs) {
      *d.action = newAction(d.name, QString::fromUtf8(d.caption));
      if (d.execute) connect(*d.action, &QAction::triggered, window, d.execute);
    }
  }
  // An action of this window (kept alive by it); menus and toolbar list them.
  QAction* newAction(const char* name, const QString& caption);
  // The operations menu, captioned from the child-window table; operationsMenu() returns it.
  QMenu* makeOperationsMenu(const char* objectName);
  // The tree in a box titled treeTitle on the left, the grid on the right.
  QSplitter* makePanes(const QString& treeTitle, QWidget* tree, QWidget* grid);

  // Runs a load of the tree or the grid; a failure is shown (showLoadError) and gives false.
  bool guardLoad(const std::function<void()>& load);
  // "查询发生错误:" (the child-window table's text) + text, caption "错误".
  void showLoadError(const QString& text);

  // reload runs when the window is activated after the data changed elsewhere.
  void watchData(std::function<void()> reload);
  // After the window loaded its own view.
  void markSeen();
  // Tells the other windows that the data changed, after this one has shown the change.
  void dataChangedHere();

 private:
  TChildKind FKind;
  TDatabase& FDb;
  QMenu* FMenu = nullptr;
  TDataWatch* FWatch = nullptr;
};
