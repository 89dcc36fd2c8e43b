#pragma once

// The grade/class tree of the class, student and score windows:
//   auto* tv = new TGradeClassTree(TGradeTreeForm::StudentWindow, parent);
//   tv->LoadTree(db);                         // root = SchoolName, grades, classes
//   connect(tv, &QTreeWidget::currentItemChanged, ...);
//   switch (tv->selectedLevel()) { case TGradeClassTree::kRoot: ... tv->selectedCode() }
// Each node keeps its own copy of its code (item data); ClearTree drops them with the nodes.

#include <QTreeWidget>

#include "core/common/nodelevel.h"
#include "core/registry/gradetree.h"

class TGradeClassTree : public QTreeWidget {
  Q_OBJECT
 public:
  enum TLevel { kNone = -1, kRoot = 0, kGrade = 1, kClass = 2 };

  explicit TGradeClassTree(TGradeTreeForm form, QWidget* parent = nullptr);

  // Rebuilds the tree (repainted once, afterwards); selects nothing. Throws on a database error.
  void LoadTree(TDatabase& db);
  // Rebuilds and selects again the node of the same level and code, if it still exists.
  void ReloadKeepingSelection(TDatabase& db);
  void ClearTree();

  TLevel selectedLevel() const;
  // The selected node's part of the school, for the core's lists; only when a node is selected.
  TNodeLevel selectedNodeLevel() const;
  // Code of the selected node (grade code as text, or class code); empty for the root or none.
  QString selectedCode() const;
  static TLevel levelOf(const QTreeWidgetItem* item);
  static QString codeOf(const QTreeWidgetItem* item);

  QTreeWidgetItem* root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
  // The node of a level and code, or nullptr.
  QTreeWidgetItem* findNode(TLevel level, const QString& code) const;

 private:
  TGradeTreeForm FForm;
};
