/*
 * One row of names per child-window kind. ChildKindInfo indexes the table by the enum's value, so
 * the rows stay in enum order, one per kind.
 */
#include "ui/common/childkind.h"

namespace {

constexpr TChildKindInfo kKinds[kChildKindCount] = {
    {TChildKind::ClassManage, "frmClassManage", "班级管理", "班级操作(&O)", "查询发生错误:"},
    {TChildKind::StudentManage, "frmStudentManage", "学生资料管理", "学生资料操作(&O)",
     "查询发生错误:"},
    {TChildKind::TermScore, "frmTermScoreManage", "学期成绩管理", "学期成绩操作(&O)",
     "查询发生异常错误:"},
    {TChildKind::YearScore, "frmYearScoreManage", "年度成绩管理", "年度成绩操作(&O)",
     "查询发生异常错误:"},
    {TChildKind::ScoreAnalysis, "frmAnalysis", "成绩分析", "综合分析操作(&O)", ""},
};

}  // namespace

const TChildKindInfo& ChildKindInfo(TChildKind kind) { return kKinds[int(kind)]; }
