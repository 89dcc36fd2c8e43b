// The registration card: its data from the database, its text, and the PDF read back.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include "cardfixture.h"
#include "core/card/carddata.h"
#include "core/card/cardrenderer.h"
#include "core/common/error.h"
#include "core/upload/graduation.h"
#include "faildevice.h"

namespace {

// This name is passed to LoadCards as the school name and is expected back on each card and in the
// PDF.
const QString kSchool = QStringLiteral("城南第一中学");

std::vector<TCardData> Load(TCardSchool& school, const TCardSelection& selection) {
  return LoadCards(school.db(), selection, kSchool);
}

// Throws TError when no card has the code, so a missing student fails the test with a message
// instead of a bad reference.
const TCardData& Card(const std::vector<TCardData>& cards, const QString& code) {
  for (const TCardData& c : cards)
    if (c.code == code) return c;
  throw TError(QStringLiteral("no card for ") + code);
}

// The codes keep the cards' order, which the selection test compares.
QStringList Codes(const std::vector<TCardData>& cards) {
  QStringList codes;
  for (const TCardData& c : cards) codes << c.code;
  return codes;
}

// One row of a year: value text, score text, rating.
QStringList Row(const TCardYear& y, TCardItemKind kind) {
  const TCardItem& item = y.item(kind);
  return {CardValueText(kind, item), CardScoreText(item), item.rating};
}

// Six students in three classes are sorted by class code, C31 before C32 before C33, then by
// student code. Within C31, 2023'02 comes before 2023001 because the quote sorts below the digit
// 0.
TEST(CardSelection, OrderedByClassThenStudentCode) {
  TCardSchool school;
  const struct {
    const char* what;
    TCardSelection selection;
    QStringList codes;
  } cases[] = {
      {"everyone",
       TCardSelection::AllStudents(),
       {"2023'02", "2023001", "2022001", "2021001", "2021002", "2021003"}},
      {"grade", TCardSelection::OfGrade(33), {"2021001", "2021002", "2021003"}},
      {"class", TCardSelection::OfClass(QStringLiteral(" C31 ")), {"2023'02", "2023001"}},
      {"chosen students",
       TCardSelection::OfStudents({"2021002", "2023'02", "nobody"}),
       {"2023'02", "2021002"}},
      {"unknown class", TCardSelection::OfClass(QStringLiteral("C99")), {}},
      {"no students", TCardSelection::OfStudents({}), {}},
  };
  // A class code with surrounding spaces still finds C31, and an unknown code in a student list is
  // dropped. Chosen students come back in class order, not in the order given. An unknown class or
  // an empty list gives no cards.
  for (const auto& c : cases) EXPECT_EQ(Codes(Load(school, c.selection)), c.codes) << c.what;
}

TEST(CardData, BoyOfGrade33WithThreeYears) {
  TCardSchool school;
  const TCardData card = Card(Load(school, TCardSelection::OfGrade(33)), QStringLiteral("2021001"));
  EXPECT_EQ(card.schoolName, kSchool);
  EXPECT_EQ(card.name, QStringLiteral("王小明"));
  EXPECT_TRUE(card.male());
  EXPECT_EQ(card.nation, QStringLiteral("汉族"));
  // The stored 2006-03-05 is written out as year, month and day.
  EXPECT_EQ(card.birthday, QStringLiteral("2006年03月05日"));
  EXPECT_EQ(card.className, QStringLiteral("高三(1)班"));
  // ASSERT keeps the indexing below from running past the list; the years come in ascending order.
  ASSERT_EQ(card.years.size(), 3u);
  EXPECT_EQ(card.years[0].year, 2022);
  EXPECT_EQ(card.years[2].year, 2024);

  // Value, score without bonus, and rating of each item, year by year.
  const struct {
    TCardItemKind kind;
    QStringList y2022, y2023, y2024;
  } rows[] = {
      {TCardItemKind::BMI, {"30.1", "60", "肥胖"}, {"24.9", "80", "超重"}, {"21.2", "100", "正常"}},
      {TCardItemKind::Lung, {"3900", "70", "及格"}, {"4200", "76", "及格"}, {"4500", "80", "良好"}},
      {TCardItemKind::M50, {"7.6", "70", "及格"}, {"7.3", "80", "良好"}, {"7.1", "85", "良好"}},
      {TCardItemKind::QianQu, {"", "", ""}, {"12.0", "80", "良好"}, {"15.3", "78", "及格"}},
      {TCardItemKind::Jump, {"2.20", "70", "及格"}, {"2.35", "80", "良好"}, {"2.45", "85", "良好"}},
      {TCardItemKind::Run, {"3'50", "78", "及格"}, {"3'40", "85", "良好"}, {"3'25", "100", "优秀"}},
      {TCardItemKind::OneMinute, {"9", "70", "及格"}, {"14", "80", "良好"}, {"18", "100", "优秀"}},
  };
  // BMI is weight over height in metres squared: 85 / 1.68² = 30.1, 72 / 1.70² = 24.9 and 65 /
  // 1.75² = 21.2. Stored item scores above 100, such as 2024's run score of 104 and one-minute
  // score of 105, show as 100, and the excess counts as bonus.
  for (const auto& r : rows) {
    EXPECT_EQ(Row(card.years[0], r.kind), r.y2022) << int(r.kind);
    EXPECT_EQ(Row(card.years[1], r.kind), r.y2023) << int(r.kind);
    EXPECT_EQ(Row(card.years[2], r.kind), r.y2024) << int(r.kind);
  }
  // The 2022 sit-and-reach was stored as 0, which is why its cells above are empty.
  EXPECT_FALSE(card.years[0].item(TCardItemKind::QianQu).tested);

  // Standard score without bonuses; run and pull-up bonus 4 + 5; total and rating as stored.
  const TCardYear& last = card.years[2];
  // Adding the bonus of 9 to 90.3 gives the stored total of 99.3.
  EXPECT_EQ(TenthsText(last.standardTenths), QStringLiteral("90.3"));
  EXPECT_EQ(last.bonus, 9);
  EXPECT_DOUBLE_EQ(last.total, 99.3);
  EXPECT_EQ(last.rating, QStringLiteral("优秀"));
  // No 2022 item score is above 100, so that year has no bonus and its standard score equals the
  // total, 63.1.
  EXPECT_EQ(TenthsText(card.years[0].standardTenths), QStringLiteral("63.1"));
  EXPECT_EQ(card.years[0].bonus, 0);

  // Half of 99.3 plus half the mean of 63.1 and 80.4.
  ASSERT_TRUE(card.graduation);
  EXPECT_EQ(card.graduation->year, 2024);
  EXPECT_EQ(card.graduation->score, QStringLiteral("85.5"));
  EXPECT_EQ(card.graduation->rating, QStringLiteral("良好"));
  // A leaver with every year present gets no note.
  EXPECT_EQ(card.graduation->note, QString());
}

TEST(CardData, GirlsLeaversAndStudentsWithoutResults) {
  TCardSchool school;
  const std::vector<TCardData> cards = Load(school, TCardSelection::AllStudents());

  const TCardData& girl = Card(cards, QStringLiteral("2023001"));
  EXPECT_FALSE(girl.male());
  ASSERT_EQ(girl.years.size(), 1u);
  EXPECT_EQ(Row(girl.years[0], TCardItemKind::BMI), (QStringList{"15.6", "80", "低体重"}));
  EXPECT_EQ(Row(girl.years[0], TCardItemKind::QianQu), (QStringList{"-2.5", "62", "及格"}));
  EXPECT_EQ(Row(girl.years[0], TCardItemKind::Run), (QStringList{"4'00", "70", "及格"}));
  EXPECT_EQ(girl.birthday, QStringLiteral("2008年01月09日"));
  EXPECT_FALSE(girl.graduation);
  // The titles from the sixth on depend on sex: the run distance and the one-minute item.
  EXPECT_EQ(CardItemTitles(false).mid(5), (QStringList{"800米跑(分·秒)", "一分钟仰卧起坐(次)"}));
  EXPECT_EQ(CardItemTitles(true).mid(5), (QStringList{"1000米跑(分·秒)", "引体向上(次)"}));

  // This girl has two years in grade 32 and no graduation score.
  const TCardData& two = Card(cards, QStringLiteral("2022001"));
  ASSERT_EQ(two.years.size(), 2u);
  EXPECT_EQ(two.years[0].year, 2023);
  // A run value of 4.05 means 4 minutes 5 seconds.
  EXPECT_EQ(Row(two.years[0], TCardItemKind::Run), (QStringList{"4'05", "72", "及格"}));
  EXPECT_FALSE(two.graduation);

  const struct {
    const char* code;
    const char* score;
    const char* rating;
    const char* note;
  } leavers[] = {
      {"2021002", "81.9", "良好", "仅有毕业年度成绩"},
      {"2021003", "", "", "缺少毕业年度成绩"},
  };
  // Both grade-33 leavers get a graduation entry even with years missing. The note tells which
  // case applies, and an empty score and rating mark a missing graduation year.
  for (const auto& l : leavers) {
    const TCardData& c = Card(cards, QString::fromUtf8(l.code));
    ASSERT_TRUE(c.graduation) << l.code;
    EXPECT_EQ(c.graduation->score, QString::fromUtf8(l.score)) << l.code;
    EXPECT_EQ(c.graduation->rating, QString::fromUtf8(l.rating)) << l.code;
    EXPECT_EQ(c.graduation->note, QString::fromUtf8(l.note)) << l.code;
  }

  // The quoted code with no year rows loads as an empty card with no graduation entry.
  const TCardData& none = Card(cards, QStringLiteral("2023'02"));
  EXPECT_TRUE(none.years.empty());
  EXPECT_FALSE(none.graduation);
}

TEST(CardText, ValuesAndRatingsAsTheStandardWritesThem) {
  // The lambda builds an item that counts as tested unless its value is 0.
  const auto item = [](double v) {
    TCardItem i;
    i.tested = v != 0;
    i.value = v;
    return i;
  };
  const struct {
    TCardItemKind kind;
    double value;
    const char* text;
  } values[] = {
      {TCardItemKind::M50, 7.0, "7.0"},       {TCardItemKind::M50, 7.25, "7.3"},
      {TCardItemKind::QianQu, -3.45, "-3.5"}, {TCardItemKind::Jump, 2.4, "2.40"},
      {TCardItemKind::Run, 3.5, "3'50"},      {TCardItemKind::Run, 3.05, "3'05"},
      {TCardItemKind::Run, 4, "4'00"},        {TCardItemKind::Lung, 3456, "3456"},
      {TCardItemKind::OneMinute, 0, ""},
  };
  // 50 m and sit-and-reach values keep one decimal, the jump two and lung none. A run value's
  // decimals are seconds, so 3.5 is 3'50 and 3.05 is 3'05. An untested item's text is empty.
  for (const auto& v : values)
    EXPECT_EQ(CardValueText(v.kind, item(v.value)), QString::fromUtf8(v.text)) << v.value;

  const struct {
    int score;
    const char* rating;
  } ratings[] = {{100, "优秀"}, {90, "优秀"}, {89, "良好"},   {80, "良好"},
                 {79, "及格"},  {60, "及格"}, {59, "不及格"}, {0, "不及格"}};
  // Item ratings start at 90 (优秀), 80 (良好) and 60 (及格); anything below 60 is 不及格.
  for (const auto& r : ratings) EXPECT_EQ(ItemRating(r.score), QString::fromUtf8(r.rating));
  EXPECT_EQ(CardYearTitle(2024), QStringLiteral("2024年度"));
}

class CardPdfTest : public ::testing::Test {
 protected:
  TCardSchool school;
  // This member is declared after school, whose home it uses, so school is built first.
  QString pdf = school.file(QStringLiteral("cards.pdf"));
};

TEST_F(CardPdfTest, OnePagePerStudentWithTheValuesInOrder) {
  const std::vector<TCardData> cards = Load(school, TCardSelection::AllStudents());
  // The PDF has one page per student, the student without results included, which makes six.
  EXPECT_EQ(WriteCardsPdf(pdf, cards), 6);
  // pdfinfo confirms the count that ended up in the file.
  EXPECT_EQ(PdfPages(pdf), 6);

  // The boy of grade 33 is the fourth card.
  const QString boy = PdfPageText(pdf, 4);
  // The boy's card is fourth because C31's two students and C32's one come first in class order.
  EXPECT_TRUE(boy.contains(QStringLiteral("《国家学生体质健康标准》登记卡"))) << boy.toStdString();
  EXPECT_TRUE(boy.contains(kSchool));
  // The three year headings sit on one line in ascending order.
  EXPECT_TRUE(boy.contains(QRegularExpression(QStringLiteral("2022年度\\s+2023年度\\s+2024年度"))));
  const struct {
    const char* title;
    QStringList words;
  } rows[] = {
      {"学号", {"2021001", "姓名", "王小明", "性别", "男"}},
      {"民族", {"汉族", "出生日期", "2006年03月05日", "班级", "高三(1)班"}},
      {"体重指数(BMI)", {"30.1", "60", "肥胖", "24.9", "80", "超重", "21.2", "100", "正常"}},
      {"肺活量(毫升)", {"3900", "70", "及格", "4200", "76", "及格", "4500", "80", "良好"}},
      {"50米跑(秒)", {"7.6", "70", "及格", "7.3", "80", "良好", "7.1", "85", "良好"}},
      {"坐位体前屈(厘米)", {"12.0", "80", "良好", "15.3", "78", "及格"}},
      {"立定跳远(米)", {"2.20", "70", "及格", "2.35", "80", "良好", "2.45", "85", "良好"}},
      {"1000米跑(分·秒)", {"3'50", "78", "及格", "3'40", "85", "良好", "3'25", "100", "优秀"}},
      {"引体向上(次)", {"9", "70", "及格", "14", "80", "良好", "18", "100", "优秀"}},
      {"标准分", {"63.1", "80.4", "90.3"}},
      {"附加分", {"0", "0", "9"}},
      {"学年总分", {"63.1", "80.4", "99.3"}},
      {"等级评定", {"及格", "良好", "优秀"}},
      {"毕业成绩", {"85.5", "等级", "良好", "备注"}},
      {"体育教师签字:", {"班主任签字:"}},
  };
  // PdfRow drops empty cells, so the sit-and-reach row has only six words: the untested 2022 cells
  // leave nothing behind.
  for (const auto& r : rows)
    EXPECT_EQ(PdfRow(boy, QString::fromUtf8(r.title)), r.words) << r.title << "\n"
                                                                << boy.toStdString();

  // The girl of grade 31: her run and one-minute item, no graduation score.
  const QString girl = PdfPageText(pdf, 2);
  // Page 2 is 2023001, second in C31 after 2023'02, and her card uses the girls' item titles.
  EXPECT_EQ(PdfRow(girl, QStringLiteral("800米跑(分·秒)")), (QStringList{"4'00", "70", "及格"}));
  EXPECT_EQ(PdfRow(girl, QStringLiteral("一分钟仰卧起坐(次)")), (QStringList{"30", "72", "及格"}));
  // She is in grade 31, so there is no graduation row, and the boys' run title is absent.
  EXPECT_FALSE(girl.contains(QStringLiteral("毕业成绩")));
  EXPECT_FALSE(girl.contains(QStringLiteral("1000米跑(分·秒)")));

  // The Chinese text is in the CJK font, and every font is embedded.
  const TProcessResult fonts = RunProcess(QStringLiteral("pdffonts"), {pdf});
  // pdffonts lists one font per line, and the Chinese text must use a WenQuanYi font.
  EXPECT_TRUE(fonts.out.contains(QStringLiteral("WenQuanYi"))) << fonts.out.toStdString();
  const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Two header lines come first, so at least one font line must follow them.
  ASSERT_GT(lines.size(), 2) << fonts.out.toStdString();
  for (const QString& line : lines.mid(2)) {
    const QStringList columns =
        line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_GE(columns.size(), 5) << line.toStdString();
    // The column is counted from the right because the type column can contain spaces. The object
    // number, generation, uni and sub columns follow emb, which puts emb fifth from the end.
    EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes")) << line.toStdString();  // emb
  }
}

TEST_F(CardPdfTest, AFifthYearContinuesOnASecondPage) {
  // Three earlier years, 2019 to 2021, give the boy six years in all.
  for (int year = 2019; year <= 2021; ++year)
    school.AddYear(QStringLiteral("2021001"), year, {165, 55, 3500, 8.0, 2.1, 8.0, 3.55, 6},
                   {100, 66, 66, 66, 72, 74, 66, 69.8, "及格"});
  const std::vector<TCardData> cards = Load(school, TCardSelection::OfStudents({"2021001"}));
  ASSERT_EQ(cards.front().years.size(), 6u);
  // Six years need two pages: the first holds four years and the second the rest.
  EXPECT_EQ(CardPageCount(cards.front()), 2);
  EXPECT_EQ(WriteCardsPdf(pdf, cards), 2);
  EXPECT_EQ(PdfPages(pdf), 2);
  const QString first = PdfPageText(pdf, 1), second = PdfPageText(pdf, 2);
  EXPECT_TRUE(first.contains(
      QRegularExpression(QStringLiteral("2019年度\\s+2020年度\\s+2021年度\\s+2022年度"))));
  EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("2023年度\\s+2024年度"))));
  // The graduation row appears only on the last page.
  EXPECT_FALSE(first.contains(QStringLiteral("毕业成绩")));
  // This row holds only the 2023 and 2024 totals; the other four years are on page one.
  EXPECT_EQ(PdfRow(second, QStringLiteral("学年总分")), (QStringList{"80.4", "99.3"}));
  EXPECT_TRUE(second.contains(QStringLiteral("毕业成绩")));
}

// Every word lies inside the page's margins: long texts shrink or wrap instead of running out
// of their cells and off the page.
TEST_F(CardPdfTest, LongTextsStayOnThePage) {
  const QString longClass = QStringLiteral("高三年级理科实验拔尖创新人才培养特色班第一教学班");
  const QString longName = QStringLiteral("阿卜杜热合曼·买买提依明");
  school.AddClass(QStringLiteral("C33L"), longClass, 33);
  school.AddStudent(QStringLiteral("2021009"), longName, QStringLiteral("男"),
                    QStringLiteral("C33L"));
  school.AddYear(QStringLiteral("2021009"), 2024, {180.5, 70.2, 5100, 6.9, 2.6, 20.5, 3.2, 20},
                 {100, 90, 95, 90, 90, 105, 110, 108.8, "优秀"});
  std::vector<TCardData> cards = Load(school, TCardSelection::OfStudents({"2021009"}));
  // The school name is set after loading, so only the renderer sees this long name.
  cards.front().schoolName =
      QStringLiteral("某某省某某市某某区某某县第一高级中学（国家级示范性普通高中）");
  ASSERT_EQ(WriteCardsPdf(pdf, cards), 1);

  // With -bbox, pdftotext writes each word with its box in points.
  const TProcessResult box =
      RunProcess(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"));
  int words = 0;
  // A 12 mm margin in points is 12 × 72 / 25.4 ≈ 34.02; subtracting 1 point of tolerance leaves ≈
  // 33.02.
  const double margin = 12 * 72 / 25.4 - 1;
  for (auto it = word.globalMatch(box.out); it.hasNext();) {
    const auto m = it.next();
    ++words;
    EXPECT_GE(m.captured(1).toDouble(), margin) << m.captured(0).toStdString();
    EXPECT_GE(m.captured(2).toDouble(), margin) << m.captured(0).toStdString();
    // 595.28 by 841.89 points is an A4 page, so each word's box must end inside the right and
    // bottom margins.
    EXPECT_LE(m.captured(3).toDouble(), 595.28 - margin) << m.captured(0).toStdString();
    EXPECT_LE(m.captured(4).toDouble(), 841.89 - margin) << m.captured(0).toStdString();
  }
  // This check guards against an empty match list, which would pass every check in the loop.
  EXPECT_GT(words, 0);
  QString text = PdfPageText(pdf, 1);
  // Wrapping splits texts over several lines, so whitespace is removed before searching.
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  // Only the class's first eight characters must appear, while the full name is required.
  EXPECT_TRUE(text.contains(longClass.left(8))) << text.toStdString();
  EXPECT_TRUE(text.contains(longName)) << text.toStdString();
}

TEST_F(CardPdfTest, AStopOrAFailureLeavesTheExistingFile) {
  const std::vector<TCardData> cards = Load(school, TCardSelection::AllStudents());
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
  }
  // The callback answers done < 2, so writing stops at the second card; the call returns 0 and the
  // earlier content stays.
  EXPECT_EQ(WriteCardsPdf(pdf, cards, [](int done, int) { return done < 2; }), 0);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("earlier"));

  // Writing into a missing directory and writing no cards both throw TError.
  EXPECT_THROW(WriteCardsPdf(school.file(QStringLiteral("missing/cards.pdf")), cards), TError);
  EXPECT_THROW(WriteCardsPdf(pdf, {}), TError);
  // A full disk, at the start and in the middle of the pages, says so.
  for (qint64 room : {qint64(0), qint64(20000)}) {
    const TDiskFullAfter full(room);
    try {
      WriteCardsPdf(pdf, cards);
      // This line is reached only if no exception was thrown.
      ADD_FAILURE() << "no error at " << room;
    } catch (const TError& e) {
      EXPECT_TRUE(e.message().contains(DiskFullText())) << qPrintable(e.message());
    }
  }
  // The file is read again through the same handle: neither the stop, the throws nor the full disk
  // replaced the earlier content.
  ASSERT_TRUE(f.seek(0));
  EXPECT_EQ(f.readAll(), QByteArray("earlier"));

  std::vector<std::pair<int, int>> told;
  // Progress is reported once per card, with done counting up to the total of six.
  WriteCardsPdf(pdf, cards, [&](int done, int total) {
    told.emplace_back(done, total);
    return true;
  });
  EXPECT_EQ(told,
            (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
}

}  // namespace

// The application object is created before RUN_ALL_TESTS and lives until it returns, so every test
// has it.
int main(int argc, char** argv) {
  // The renderer needs fonts, which come with a GUI application.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The card's graduation score comes from the code of the graduation list: every leaver's
// score, rating and note are the list's, also where a year row has no total.
TEST(CardData, GraduationIsTheGraduationListsForEveryLeaver) {
  TCardSchool school;
  const TYearValues v{170, 60, 4000, 7.5, 2.30, 10.0, 3.45, 10};
  // One score row is reused for several years; its total of 40.0 and rating 不及格 stand for a
  // failing year.
  const TYearScores s{100, 74, 76, 78, 76, 76, 76, 40.0, "不及格"};
  // Graduation year stored without a total; an earlier year without one; a repeated year.
  school.AddStudent(QStringLiteral("2021101"), QStringLiteral("甲"), QStringLiteral("男"),
                    QStringLiteral("C33"));
  // 2021101's 2024 total is cleared below, so he lacks a graduation total.
  school.AddYear(QStringLiteral("2021101"), 2023, v, s);
  school.AddYear(QStringLiteral("2021101"), 2024, v, s);
  school.AddStudent(QStringLiteral("2021102"), QStringLiteral("乙"), QStringLiteral("男"),
                    QStringLiteral("C33"));
  // 2021102's 2023 total is cleared below, while his 2024 row holds 80.
  school.AddYear(QStringLiteral("2021102"), 2023, v, s);
  school.AddYear(QStringLiteral("2021102"), 2024, v, {100, 80, 80, 80, 80, 80, 80, 80.0, "良好"});
  school.AddStudent(QStringLiteral("2021103"), QStringLiteral("丙"), QStringLiteral("男"),
                    QStringLiteral("C33"));
  // 2021103 has two rows for 2024, with totals 70 and 90; whichever one the list uses, the card
  // must agree with it.
  school.AddYear(QStringLiteral("2021103"), 2024, v, {100, 80, 80, 80, 80, 80, 80, 70.0, "及格"});
  school.AddYear(QStringLiteral("2021103"), 2024, v, {100, 80, 80, 80, 80, 80, 80, 90.0, "优秀"});
  // This clears Score and ScoreGrade in just those two rows, after they have been inserted.
  school.db().exec(
      "UPDATE YearScore SET Score = NULL, ScoreGrade = NULL WHERE "
      "(StudentCode = '2021101' AND ScoreYear = 2024) OR (StudentCode = '2021102' AND "
      "ScoreYear = 2023)");

  // Both loads are for graduation year 2024, so the cards and the list cover the same leavers.
  const auto cards = LoadCards(school.db(), TCardSelection{}, kSchool, 2024);
  const auto list = GraduationOfLeavers(school.db(), 2024);
  // The list must hold at least the fixture's three leavers plus these three.
  ASSERT_GE(list.size(), 6u);
  for (const TGraduationScore& g : list) {
    // Card throws when a leaver has no card, so every leaver in the list must have been loaded.
    const TCardData& c = Card(cards, g.studentCode);
    ASSERT_TRUE(c.graduation) << qPrintable(g.studentCode);
    // Scores are compared as the card's text, formatted by GraduationNumberText.
    EXPECT_EQ(c.graduation->score, GraduationNumberText(g.score)) << qPrintable(g.studentCode);
    EXPECT_EQ(c.graduation->rating, g.rating) << qPrintable(g.studentCode);
    EXPECT_EQ(c.graduation->note, g.note) << qPrintable(g.studentCode);
  }
  // A graduation-year row without a total gives an empty score and the missing-year note.
  const TCardData& noTotal = Card(cards, QStringLiteral("2021101"));
  EXPECT_EQ(noTotal.graduation->score, QString());
  EXPECT_EQ(noTotal.graduation->note, QStringLiteral("缺少毕业年度成绩"));
}
