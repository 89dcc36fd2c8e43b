/*
 * Checks LoadGradeTree, which returns grades in code order, each with its classes, for three
 * window forms that differ in the grade text and in class order. A parameterised test runs the
 * same checks on the fixture school for each form, and a second test uses a database without the
 * fixture school and one added class.
 */
#include <gtest/gtest.h>

#include "core/data/database.h"
#include "core/registry/gradetree.h"
#include "schoolfixture.h"
#include "testhome.h"

namespace {

struct TreeCase {
  TGradeTreeForm form;
  const char* firstGradeText;
  const char* firstClassOfGrade31;  // class order differs by form
};

class GradeTreeForms : public ::testing::TestWithParam<TreeCase> {};

TEST_P(GradeTreeForms, GradesInCodeOrderWithTheirClasses) {
  TTestHome home;
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  MakeFixtureSchool(db);
  const auto grades = LoadGradeTree(db, GetParam().form);
  ASSERT_EQ(grades.size(), 3u);
  EXPECT_EQ(grades[0].code, QStringLiteral("31"));
  EXPECT_EQ(grades[0].text, QString::fromUtf8(GetParam().firstGradeText));
  ASSERT_EQ(grades[0].classes.size(), 2u);
  EXPECT_EQ(grades[0].classes[0].code, QString::fromUtf8(GetParam().firstClassOfGrade31));
  EXPECT_EQ(grades[1].classes.at(0).text, QStringLiteral("高二(1)班[C201]"));
  // The academy row (grade 41) has no grade node and so never shows.
  for (const auto& g : grades)
    for (const auto& c : g.classes) EXPECT_NE(c.code, QStringLiteral("A01"));
}

// Only the score window adds the grade code in brackets to the grade text; the class window lists
// C101 first in grade 31, the other two forms C102.
INSTANTIATE_TEST_SUITE_P(All, GradeTreeForms,
                         ::testing::Values(TreeCase{TGradeTreeForm::ClassWindow, "高一", "C101"},
                                           TreeCase{TGradeTreeForm::StudentWindow, "高一", "C102"},
                                           TreeCase{TGradeTreeForm::ScoreWindow, "高一[31]",
                                                    "C102"}));

TEST(GradeTree, GradeWithoutClassesHasNoChildren) {
  TTestHome home;
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  // Three grades come back without the fixture school, so the grade list does not depend on
  // classes; the quoted code and name show that quotes survive into the node text unchanged.
  db.exec(
      QStringLiteral("INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) "
                     "VALUES('X''1','带引号''班','00',32)"));
  const auto grades = LoadGradeTree(db, TGradeTreeForm::ClassWindow);
  ASSERT_EQ(grades.size(), 3u);
  EXPECT_TRUE(grades[0].classes.empty());
  ASSERT_EQ(grades[1].classes.size(), 1u);
  EXPECT_EQ(grades[1].classes[0].text, QStringLiteral("带引号'班[X'1]"));
}

}  // namespace
