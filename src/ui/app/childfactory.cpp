#include "app/childfactory.h"

#include "analysis/frmanalysis.h"
#include "registry/frmclassmanage.h"
#include "registry/frmstudentmanage.h"
#include "scores/frmtermscoremanage.h"
#include "scores/frmyearscoremanage.h"

namespace {

constexpr TChildKindInfo kKinds[kChildKindCount] = {
    {TChildKind::ClassManage, "frmClassManage", "班级管理", "班级操作(&O)"},
    {TChildKind::StudentManage, "frmStudentManage", "学生资料管理", "学生资料操作(&O)"},
    {TChildKind::TermScore, "frmTermScoreManage", "学期成绩管理", "学期成绩操作(&O)"},
    {TChildKind::YearScore, "frmYearScoreManage", "年度成绩管理", nullptr},
    {TChildKind::ScoreAnalysis, "frmAnalysis", "成绩分析", "综合分析操作(&O)"},
};

QWidget* NewClassManage(QWidget* parent) { return new TfrmClassManage(parent); }
QWidget* NewStudentManage(QWidget* parent) { return new TfrmStudentManage(parent); }
QWidget* NewTermScoreManage(QWidget* parent) { return new TfrmTermScoreManage(parent); }
QWidget* NewYearScoreManage(QWidget* parent) { return new TfrmYearScoreManage(parent); }
QWidget* NewAnalysis(QWidget* parent) { return new TfrmAnalysis(parent); }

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
  return nullptr;
}

TChildFactory& CurrentFactory() {
  static TChildFactory factory;
  return factory;
}

}  // namespace

const TChildKindInfo& ChildKindInfo(TChildKind kind) { return kKinds[int(kind)]; }

QWidget* CreateChildWindow(TChildKind kind, QWidget* parent) {
  const TChildFactory& f = CurrentFactory();
  return f ? f(kind, parent) : BuiltInFactory(kind, parent);
}

TChildFactory SetChildFactory(TChildFactory factory) {
  TChildFactory previous = std::move(CurrentFactory());
  CurrentFactory() = std::move(factory);
  return previous;
}
