/*
 * Pins how a term code such as 2015-2016-1 becomes a Chinese label, a test year and the entries of
 * the choice lists. Each list is a TChoiceList of items with a caption and a value, plus a
 * defaultIndex where -1 means nothing is preselected.
 */
#include <gtest/gtest.h>

#include "core/terms/terms.h"

TEST(Terms, LabelsAndYears) {
  // A third part "1" is the 下学期 of the first year and "2" is the 上学期 of the second, so one
  // academic year spans two label years.
  EXPECT_EQ(TermLabel("2015-2016-1"), QString("2015年度下学期"));
  EXPECT_EQ(TermLabel("2015-2016-2"), QString("2016年度上学期"));
  EXPECT_EQ(TermLabel("2014-2015-2"), QString("2015年度上学期"));
  EXPECT_EQ(TermLabel("garbage"), QString("garbage"));
  // A third part other than "2" reads as a 下学期 of the first year.
  EXPECT_EQ(TermLabel("2015-2016-3"), QString("2015年度下学期"));
  // TermsOfYear gives the two codes whose labels fall in the given year, the 上学期 first.
  const auto [first, second] = TermsOfYear(2016);
  EXPECT_EQ(first, QString("2015-2016-2"));
  EXPECT_EQ(second, QString("2016-2017-1"));
}

// The test year the way the term windows read a code; a third part other than "1" is the
// second year's.
TEST(Terms, TestYearFromTermCodes) {
  const std::pair<const char*, int> cases[] = {
      {"2024-2025-1", 2024}, {"2023-2024-2", 2024}, {" 2015-2016-2 ", 2016},
      {"2015-2016-3", 2016}, {"2024", 0},           {"", 0},
      {"a-b-1", 0}};
  // The code is trimmed first; a code without three parts or with years that are not numbers gives
  // 0.
  for (const auto& [code, year] : cases) EXPECT_EQ(TermTestYear(code), year) << code;
}

TEST(Terms, SetupListBuiltIn2016) {
  const TChoiceList list = SetupTermChoices(QDate(2016, 5, 1), "2014-2015-2");
  ASSERT_EQ(list.items.size(), 10u);
  // Setup captions put the code first and the label in brackets after a space; on 2016-05-01 the
  // list runs from 2012-2013-2 to 2017-2018-1.
  EXPECT_EQ(list.items.front().caption, QString("2012-2013-2 [2013年度上学期]"));
  EXPECT_EQ(list.items.front().value, QString("2012-2013-2"));
  EXPECT_EQ(list.items.back().caption, QString("2017-2018-1 [2017年度下学期]"));
  EXPECT_EQ(list.items[list.defaultIndex].value, QString("2014-2015-2"));
  // A stored term older than the list selects nothing.
  EXPECT_EQ(SetupTermChoices(QDate(2016, 5, 1), "2001-2002-1").defaultIndex, -1);
  EXPECT_EQ(SetupTermChoices(QDate(2016, 5, 1), "").defaultIndex, -1);
}

TEST(Terms, EntryListPreselectsByMonth) {
  const TChoiceList aug = EntryTermChoices(QDate(2016, 8, 31));
  ASSERT_EQ(aug.items.size(), 12u);
  EXPECT_EQ(aug.items.front().caption, QString("2012年度上学期[2011-2012-2]"));
  // Entry captions put the label first; the preselected term moves from 2016-2017-1 on 31 August
  // to 2015-2016-2 on 1 September.
  EXPECT_EQ(aug.items[aug.defaultIndex].caption, QString("2016年度下学期[2016-2017-1]"));
  const TChoiceList sep = EntryTermChoices(QDate(2016, 9, 1));
  EXPECT_EQ(sep.items[sep.defaultIndex].caption, QString("2016年度上学期[2015-2016-2]"));
}

TEST(Terms, YearLists) {
  const TChoiceList years = ResultYearChoices(QDate(2016, 3, 1));
  ASSERT_EQ(years.items.size(), 4u);
  EXPECT_EQ(years.items.front().caption, QString("2013年度"));
  EXPECT_EQ(years.items[years.defaultIndex].value, QString("2016"));

  // The repeated code adds no entry, leaving three years from 2014年度 to 2016年度, and the last of
  // them is preselected.
  const TChoiceList merge = MergeYearChoices({"2015-2016-1", "2014-2015-2", "2015-2016-1"});
  ASSERT_EQ(merge.items.size(), 3u);
  EXPECT_EQ(merge.items[0].caption, QString("2014年度"));
  EXPECT_EQ(merge.items[2].caption, QString("2016年度"));
  EXPECT_EQ(merge.defaultIndex, 2);
  EXPECT_EQ(MergeYearChoices({}).defaultIndex, -1);

  // Analysis lists drop duplicates, put the newest first and use the bare label as the caption.
  const TChoiceList analysis = AnalysisTermChoices({"2014-2015-2", "2015-2016-1", "2014-2015-2"});
  ASSERT_EQ(analysis.items.size(), 2u);
  EXPECT_EQ(analysis.items[0].value, QString("2015-2016-1"));
  EXPECT_EQ(analysis.items[0].caption, QString("2015年度下学期"));
  EXPECT_EQ(AnalysisYearChoices({2014, 2016, 2014}).items.front().caption, QString("2016年度"));
}
