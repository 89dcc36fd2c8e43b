/*
 * Turns a child-window kind into a new window and hands each window the shared database.
 * CreateChildWindow asks the replaceable factory held in a function-local static when one is set,
 * otherwise the built-in switch. SetChildFactory swaps that factory and returns the previous one,
 * so a test can put it back afterwards.
 */
#include "ui/app/childfactory.h"

#include "core/data/dm.h"
#include "ui/analysis/frmanalysis.h"
#include "ui/registry/frmclassmanage.h"
#include "ui/registry/frmstudentmanage.h"
#include "ui/scores/frmtermscoremanage.h"
#include "ui/scores/frmyearscoremanage.h"

namespace {

// The windows get the program's database here; they never look it up themselves.
QWidget* NewClassManage(QWidget* parent) { return new TfrmClassManage(PubConn(), parent); }
QWidget* NewStudentManage(QWidget* parent) { return new TfrmStudentManage(PubConn(), parent); }
QWidget* NewTermScoreManage(QWidget* parent) { return new TfrmTermScoreManage(PubConn(), parent); }
QWidget* NewYearScoreManage(QWidget* parent) { return new TfrmYearScoreManage(PubConn(), parent); }
QWidget* NewAnalysis(QWidget* parent) { return new TfrmAnalysis(PubConn(), parent); }

QWidget* BuiltInFactory(TChildKind kind, QWidget* parent) {
  switch (kind) {
    case TChildKind::ClassManage:
      return NewClassManage(parent);
    case TChildKind::StudentManage:
      return NewStudentManage(parent);
    case TChildKind::TermScore:
      return NewTermScoreManage(parent);
    case TChildKind::YearScore:
      return NewYearScoreManage(parent);
    case TChildKind::ScoreAnalysis:
      return NewAnalysis(parent);
  }
  // Reached only for a value outside the enum; openChild then makes no window.
  return nullptr;
}

TChildFactory& CurrentFactory() {
  // Built on first use; it starts empty, so the built-in factory is used until one is set.
  static TChildFactory factory;
  return factory;
}

}  // namespace

QWidget* CreateChildWindow(TChildKind kind, QWidget* parent) {
  const TChildFactory& f = CurrentFactory();
  return f ? f(kind, parent) : BuiltInFactory(kind, parent);
}

TChildFactory SetChildFactory(TChildFactory factory) {
  // The previous factory is moved out before the new one goes in; passing it back to
  // SetChildFactory later restores it.
  TChildFactory previous = std::move(CurrentFactory());
  CurrentFactory() = std::move(factory);
  return previous;
}
