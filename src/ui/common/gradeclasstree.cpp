/*
 * Builds and queries a one-column tree: the school as root, grades under it and classes under each
 * grade, loaded through LoadGradeTree for the form given at construction. Each grade and class
 * node stores its code under kCodeRole, and levelOf derives a node's level from its depth (root 0,
 * grade 1, class 2). LoadTree rebuilds everything with signals blocked and leaves nothing
 * selected. ReloadKeepingSelection records the selected level and code and the expanded grades,
 * rebuilds, and then restores them by code through findNode.
 */
#include "ui/common/gradeclasstree.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

#include "core/config/config.h"

namespace {

// Grade and class nodes keep their code under this role; the root sets none, so codeOf gives an
// empty string for it.
constexpr int kCodeRole = Qt::UserRole;

// The picture switches from the closed folder to the open one while the node is selected
// (QIcon::Selected); root and grade nodes use it.
QIcon FolderIcon() {
  QIcon icon;
  QStyle* s = QApplication::style();
  icon.addPixmap(s->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
  icon.addPixmap(s->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
  return icon;
}

QIcon ClassIcon() { return QApplication::style()->standardIcon(QStyle::SP_FileIcon); }

}  // namespace

TGradeClassTree::TGradeClassTree(TGradeTreeForm form, QWidget* parent)
    : QTreeWidget(parent), FForm(form) {
  setHeaderHidden(true);
  setColumnCount(1);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Long class names are shown whole, with a scroll bar, never cut.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void TGradeClassTree::ClearTree() {
  // Signals would report each removed node as a selection change.
  const QSignalBlocker block(this);
  clear();
}

void TGradeClassTree::LoadTree(TDatabase& db) {
  // The load runs before ClearTree, so a database exception leaves the old tree in place.
  const std::vector<TTreeGrade> grades = LoadGradeTree(db, FForm);
  ClearTree();
  {
    // Blocked so that adding nodes and the final setCurrentItem(nullptr) emit no
    // currentItemChanged; listeners see no selection change from a rebuild.
    const QSignalBlocker block(this);
    const QIcon folder = FolderIcon();
    const QIcon cls = ClassIcon();
    auto* rootItem = new QTreeWidgetItem(this, {TConfig().SchoolName()});
    rootItem->setIcon(0, folder);
    for (const TTreeGrade& g : grades) {
      auto* gradeItem = new QTreeWidgetItem(rootItem, {g.text});
      gradeItem->setData(0, kCodeRole, g.code);
      gradeItem->setIcon(0, folder);
      for (const TTreeClass& c : g.classes) {
        auto* classItem = new QTreeWidgetItem(gradeItem, {c.text});
        classItem->setData(0, kCodeRole, c.code);
        classItem->setIcon(0, cls);
      }
    }
    // Only the root opens, so grades start collapsed; ReloadKeepingSelection reopens the ones that
    // were open before.
    rootItem->setExpanded(true);
    setCurrentItem(nullptr);
  }
}

void TGradeClassTree::ReloadKeepingSelection(TDatabase& db) {
  // Taken before LoadTree, because the rebuild deletes every item and clears the selection.
  const TLevel level = selectedLevel();
  const QString code = selectedCode();
  // Only grade nodes (the root's children) are remembered, by code; the root is expanded by
  // LoadTree itself.
  QList<QString> expanded;
  if (QTreeWidgetItem* r = root())
    for (int i = 0; i < r->childCount(); ++i)
      if (r->child(i)->isExpanded()) expanded << codeOf(r->child(i));
  LoadTree(db);
  if (QTreeWidgetItem* r = root())
    for (int i = 0; i < r->childCount(); ++i)
      if (expanded.contains(codeOf(r->child(i)))) r->child(i)->setExpanded(true);
  // This runs outside any signal blocker, so currentItemChanged fires once for the restored node;
  // if that node no longer exists, nothing is selected.
  if (QTreeWidgetItem* item = findNode(level, code)) setCurrentItem(item);
}

// Counts ancestors: a class under a grade under the root has two parents, giving kClass (2).
TGradeClassTree::TLevel TGradeClassTree::levelOf(const QTreeWidgetItem* item) {
  if (!item) return kNone;
  int level = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
  return TLevel(level);
}

QString TGradeClassTree::codeOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kCodeRole).toString() : QString();
}

TGradeClassTree::TLevel TGradeClassTree::selectedLevel() const { return levelOf(currentItem()); }

// The default branch covers kClass and also kNone, so with nothing selected the answer is Class;
// callers check for a selection first.
TNodeLevel TGradeClassTree::selectedNodeLevel() const {
  switch (selectedLevel()) {
    case kRoot:
      return TNodeLevel::Root;
    case kGrade:
      return TNodeLevel::Grade;
    default:
      return TNodeLevel::Class;
  }
}

QString TGradeClassTree::selectedCode() const { return codeOf(currentItem()); }

// The root matches whatever the code is. A class is searched by code across all grades in order,
// so if two grades hold the same class code, the first one found wins.
QTreeWidgetItem* TGradeClassTree::findNode(TLevel level, const QString& code) const {
  QTreeWidgetItem* r = root();
  if (!r || level == kNone) return nullptr;
  if (level == kRoot) return r;
  for (int i = 0; i < r->childCount(); ++i) {
    QTreeWidgetItem* g = r->child(i);
    if (level == kGrade && codeOf(g) == code) return g;
    if (level == kClass)
      for (int j = 0; j < g->childCount(); ++j)
        if (codeOf(g->child(j)) == code) return g->child(j);
  }
  return nullptr;
}
