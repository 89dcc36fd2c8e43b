// The family report (学生体质健康测试报告单): its pages read back from the PDF against the
// database, the advice chosen from the school's file, the messages, and rare characters in
// names on the report and the card alike.
#include <gtest/gtest.h>

#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>

#include "cardfixture.h"
#include "core/card/cardrenderer.h"
#include "core/card/familyreport.h"
#include "core/card/familyreportrenderer.h"
#include "core/card/pagepainter.h"
#include "core/card/pdftextlayer.h"
#include "core/common/error.h"
#include "core/scores/teststatus.h"

namespace {

const QString kReportSchool = QStringLiteral("城南第一中学");

// The words after the line's first word when that word is the title ("体重" is not
// "体重指数(BMI)").
QStringList ReportRow(const QString& page, const QString& title) {
  for (const QString& line : page.split(QLatin1Char('\n'))) {
    QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.first() == title) return words.mid(1);
  }
  return {QStringLiteral("<no row %1>").arg(title)};
}

// The card school plus the cases of the report in class C31 (boys of grade 31, whose normal
// BMI band ends at 23.2): a BMI of 23.2 and one of 23.25 (shown 23.3), an exempt pupil with a
// result, a deferred pupil without one; 孙丽's year comes from her retest.
class FamilyReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TYearValues v{170, 67.1, 4000, 7.5, 2.30, 10.0, 4.0, 10};
    const TYearScores s{100, 74, 76, 78, 76, 76, 76, 79.5, "及格"};
    school.AddStudent(QStringLiteral("2023003"), QStringLiteral("吴正"), QStringLiteral("男"),
                      QStringLiteral("C31"));
    school.AddYear(QStringLiteral("2023003"), 2024, v, s);
    TYearValues heavier = v;
    heavier.weight = 67.2f;
    school.AddStudent(QStringLiteral("2023004"), QStringLiteral("郑重"), QStringLiteral("男"),
                      QStringLiteral("C31"));
    school.AddYear(QStringLiteral("2023004"), 2024, heavier,
                   {80, 74, 76, 78, 76, 76, 76, 76.5, "及格"});
    school.AddStudent(QStringLiteral("2023005"), QStringLiteral("冯免"), QStringLiteral("女"),
                      QStringLiteral("C31"));
    school.AddYear(QStringLiteral("2023005"), 2024, v, s);
    SaveTestStatus(school.db(), {QStringLiteral("2023005"), 2024, ExemptText(),
                                 QStringLiteral("伤病"), QString(), QStringLiteral("腿骨折")});
    school.AddStudent(QStringLiteral("2023006"), QStringLiteral("陈缓"), QStringLiteral("男"),
                      QStringLiteral("C31"));
    SaveTestStatus(school.db(), {QStringLiteral("2023006"), 2024, DeferredText(),
                                 QStringLiteral("其他"), QString(), QString()});
    school.db().execute(QStringLiteral(
        "Update YearScore Set Retest=1 Where StudentCode='2022001' And ScoreYear=2024"));
  }

  std::vector<TFamilyReport> Reports(const TCardSelection& selection = {}) {
    return LoadFamilyReports(school.db(), selection, 2024, kReportSchool);
  }

  // The PDF of every student, and each page's text by the student's code.
  QHash<QString, QString> Pages() {
    const std::vector<TFamilyReport> reports = Reports();
    EXPECT_EQ(WriteFamilyReportsPdf(pdf, reports), int(reports.size()));
    EXPECT_EQ(PdfPages(pdf), int(reports.size()));
    QHash<QString, QString> pages;
    for (int p = 1; p <= int(reports.size()); ++p) {
      const QString text = PdfPageText(pdf, p);
      EXPECT_TRUE(text.contains(reports[std::size_t(p - 1)].code)) << p;
      pages.insert(reports[std::size_t(p - 1)].code, text);
    }
    return pages;
  }

  TCardSchool school;
  QString pdf = school.file(QStringLiteral("reports.pdf"));
};

TEST_F(FamilyReportTest, PagesInClassAndNumberOrder) {
  QStringList codes;
  for (const TFamilyReport& r : Reports()) codes << r.code;
  EXPECT_EQ(codes, (QStringList{"2023'02", "2023001", "2023003", "2023004", "2023005", "2023006",
                                "2022001", "2021001", "2021002", "2021003"}));
}

// Every row of a boy with the year before: values with units, stored scores (the run and the
// pull-ups with their bonus), levels, the earlier score and the change.
TEST_F(FamilyReportTest, ABoysPageIsTheDatabases) {
  const QString page = Pages().value(QStringLiteral("2021001"));
  EXPECT_TRUE(page.contains(QStringLiteral("学生体质健康测试报告单"))) << page.toStdString();
  EXPECT_TRUE(page.contains(kReportSchool));
  EXPECT_TRUE(page.contains(QStringLiteral("2024年度")));
  const struct {
    const char* title;
    QStringList words;
  } rows[] = {
      {"学号", {"2021001", "姓名", "王小明", "性别", "男"}},
      {"班级", {"高三(1)班", "出生日期", "2006年03月05日"}},
      {"项目", {"测试值", "得分", "等级", "2023年度得分", "变化"}},
      {"体重指数(BMI)", {"21.2", "100", "正常", "80", "↑"}},
      {"身高", {"175.0厘米"}},
      {"体重", {"65.0千克"}},
      {"肺活量", {"4500毫升", "80", "良好", "76", "↑"}},
      {"50米跑", {"7.1秒", "85", "良好", "80", "↑"}},
      {"立定跳远", {"2.45米", "85", "良好", "80", "↑"}},
      {"坐位体前屈", {"15.3厘米", "78", "及格", "80", "↓"}},
      {"1000米跑", {"3'25", "104", "优秀", "85", "↑"}},
      {"引体向上", {"18次", "105", "优秀", "80", "↑"}},
      {"总分", {"99.3", "优秀", "80.4", "↑"}},
      {"附加分:9分(已计入总分)", {}},
      {"家长签字:", {"日期:"}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ReportRow(page, QString::fromUtf8(r.title)), r.words) << r.title << "\n"
                                                                    << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("1. 坐位体前屈:每天做压腿"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("2. "))) << "only one weak item";
  EXPECT_FALSE(page.contains(QStringLiteral("补测")));
}

TEST_F(FamilyReportTest, GirlsBandEdgesAndStates) {
  const QHash<QString, QString> pages = Pages();
  // A girl of grade 31: the run of a whole minute, her BMI below the normal band, no year
  // before (no earlier columns).
  const QString girl = pages.value(QStringLiteral("2023001"));
  EXPECT_EQ(ReportRow(girl, QStringLiteral("800米跑")), (QStringList{"4'00", "70", "及格"}));
  EXPECT_EQ(ReportRow(girl, QStringLiteral("一分钟仰卧起坐")), (QStringList{"30次", "72", "及格"}));
  EXPECT_EQ(ReportRow(girl, QStringLiteral("体重指数(BMI)")),
            (QStringList{"15.6", "80", "低体重"}));
  EXPECT_EQ(ReportRow(girl, QStringLiteral("项目")), (QStringList{"测试值", "得分", "等级"}));
  EXPECT_FALSE(girl.contains(QStringLiteral("1000米跑")));
  EXPECT_FALSE(girl.contains(QStringLiteral("变化")));

  // The normal band's upper end holds 23.2; 23.25 is shown 23.3 and is overweight.
  EXPECT_EQ(ReportRow(pages.value(QStringLiteral("2023003")), QStringLiteral("体重指数(BMI)")),
            (QStringList{"23.2", "100", "正常"}));
  EXPECT_EQ(ReportRow(pages.value(QStringLiteral("2023004")), QStringLiteral("体重指数(BMI)")),
            (QStringList{"23.3", "80", "超重"}));

  // A retested year, with the year before.
  const QString retested = pages.value(QStringLiteral("2022001"));
  EXPECT_EQ(ReportRow(retested, QStringLiteral("总分")),
            (QStringList{"79.9", "及格", "78.4", "↑"}));
  EXPECT_TRUE(retested.contains(QStringLiteral("补测"))) << retested.toStdString();

  const struct {
    const char* code;
    const char* says;
  } states[] = {
      {"2023005", "本年度免测"},
      {"2023006", "缓测,成绩待补测后通知"},
      {"2023'02", "本年度无测试成绩"},
      {"2021003", "本年度无测试成绩"},
  };
  for (const auto& s : states) {
    const QString page = pages.value(QString::fromUtf8(s.code));
    EXPECT_TRUE(page.contains(QString::fromUtf8(s.says))) << s.code << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("测试值"))) << s.code << " has no table";
    EXPECT_TRUE(page.contains(QStringLiteral("家长签字:"))) << s.code;
  }
  EXPECT_TRUE(pages.value(QStringLiteral("2023005")).contains(QStringLiteral("原因:伤病，腿骨折")));
}

// The weakest items rated 及格 or 不及格, weakest first (ties in row order), at most three,
// with the school's text where its file has one; the encouragement when none is weak.
TEST_F(FamilyReportTest, AdviceForTheWeakestItemsFromTheSchoolsFile) {
  QFile file(school.file(QStringLiteral("advice.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("# 本校\n立定跳远 = 每天跳绳。\n800米跑=每周跑三次。\n鼓励=继续加油！\n");
  file.close();
  const TAdvice advice = ConfiguredAdvice();
  const std::vector<TFamilyReport> reports = LoadFamilyReports(
      school.db(), TCardSelection::OfStudents({"2022001"}), 2024, kReportSchool, advice);
  ASSERT_EQ(reports.size(), 1u);
  const TFamilyReport& r = reports.front();
  EXPECT_EQ(r.weakItems, (std::vector<TReportItemKind>{TReportItemKind::Jump, TReportItemKind::Run,
                                                       TReportItemKind::M50}));
  ASSERT_EQ(r.advice.size(), 3u);
  EXPECT_EQ(r.advice[0].text, QStringLiteral("每天跳绳。"));
  EXPECT_EQ(r.advice[1].text, QStringLiteral("每周跑三次。"));
  EXPECT_EQ(r.advice[2].text, TAdvice().text(QStringLiteral("50米跑"))) << "the delivered text";
  EXPECT_FALSE(r.advice[2].text.isEmpty());

  ASSERT_EQ(WriteFamilyReportsPdf(pdf, reports), 1);
  const QString page = PdfPageText(pdf, 1);
  EXPECT_TRUE(page.contains(QStringLiteral("1. 立定跳远:每天跳绳。"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("2. 800米跑:每周跑三次。"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("3. 50米跑:"))) << page.toStdString();

  // Every item 良好 or better.
  school.AddStudent(QStringLiteral("2023009"), QStringLiteral("强健"), QStringLiteral("男"),
                    QStringLiteral("C31"));
  school.AddYear(QStringLiteral("2023009"), 2024, {175, 65, 4800, 7.0, 2.5, 18, 3.3, 16},
                 {100, 85, 90, 90, 85, 100, 95, 92.5, "优秀"});
  const TFamilyReport strong =
      LoadFamilyReports(school.db(), TCardSelection::OfStudents({"2023009"}), 2024, kReportSchool,
                        advice)
          .front();
  EXPECT_TRUE(strong.weakItems.empty());
  ASSERT_EQ(strong.advice.size(), 1u);
  EXPECT_EQ(strong.advice[0].text, QStringLiteral("继续加油！"));
}

// The delivered file gives every item of both sexes and the encouragement a text.
TEST(FamilyAdvice, DeliveredFileHasEveryText) {
  const TAdvice delivered =
      TAdvice::FromFile(QStringLiteral(BRENLOW_SOURCE_DIR "/resources/advice.txt"));
  for (bool male : {true, false})
    for (TReportItemKind kind :
         {TReportItemKind::Lung, TReportItemKind::M50, TReportItemKind::Jump,
          TReportItemKind::QianQu, TReportItemKind::Run, TReportItemKind::OneMinute})
      EXPECT_GE(delivered.text(ReportItemTitle(kind, male)).size(), 30)
          << ReportItemTitle(kind, male).toStdString();
  EXPECT_FALSE(delivered.encouragement().isEmpty());
  EXPECT_EQ(TAdvice().text(QStringLiteral("肺活量")), delivered.text(QStringLiteral("肺活量")));
}

TEST_F(FamilyReportTest, MessagesHoldTotalRatingAndWeakItems) {
  QHash<QString, QString> messages;
  for (const TFamilyReport& r : Reports()) messages.insert(r.code, FamilyMessage(r));
  const struct {
    const char* code;
    QStringList parts;
  } cases[] = {
      {"2022001",
       {"孙丽同学2024年度", "总分79.9分", "等级及格", "补测", "立定跳远(及格)", "800米跑(及格)",
        "50米跑(及格)"}},
      {"2021001", {"王小明同学", "总分99.3分", "等级优秀", "坐位体前屈(及格)"}},
      {"2023005", {"免测", "伤病"}},
      {"2023006", {"缓测,成绩待补测后通知"}},
      {"2021003", {"钱进同学2024年度", "无成绩"}},
  };
  for (const auto& c : cases)
    for (const QString& part : c.parts)
      EXPECT_TRUE(messages.value(QString::fromUtf8(c.code)).contains(part))
          << c.code << ": " << part.toStdString() << " in "
          << messages.value(QString::fromUtf8(c.code)).toStdString();
  for (const QString& m : messages) EXPECT_LE(m.toUcs4().size(), kMessageLength);

  // A school's long texts are cut to the length, never a character split.
  TAdvice wordy;
  wordy.read(QStringLiteral("立定跳远=") + QString(200, QChar(0x8DF3)) +
             QStringLiteral("\n800米跑=") + QString(200, QChar(0x8DD1)));
  const TFamilyReport r = LoadFamilyReports(school.db(), TCardSelection::OfStudents({"2022001"}),
                                            2024, kReportSchool, wordy)
                              .front();
  const QString cut = FamilyMessage(r);
  EXPECT_EQ(cut.toUcs4().size(), kMessageLength);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
  EXPECT_TRUE(cut.contains(QStringLiteral("总分79.9分")));
}

TEST(FamilyYear, ResultsOfTheYear) {
  TCardSchool school;
  EXPECT_TRUE(YearHasResults(school.db(), 2024));
  EXPECT_FALSE(YearHasResults(school.db(), 2025));
  EXPECT_EQ(YearWithoutResultsText(2025),
            QStringLiteral("2025年度还没有年度成绩,请先合并年度成绩"));
}

// A name with characters of the CJK extensions: drawn from a fallback font embedded like the
// main one, and kept in the text layer, on the card and the report alike; a character no
// installed font has is named.
TEST(RareCharacters, FallBackToAnExtensionFontOrWarn) {
  TCardSchool school;
  const QString extA = QString::fromUcs4(U"\u4DAE");       // 䶮, extension A
  const QString extB = QString::fromUcs4(U"\U00020000");   // 𠀀, extension B
  const QString extB2 = QString::fromUcs4(U"\U0002A6A5");  // 𪚥
  const QString none = QString::fromUcs4(U"\U000F0001");   // private use: in no font
  const QString first = QStringLiteral("刘") + extA + extB;
  const QString second = extB2 + QStringLiteral("明") + extB;
  school.AddStudent(QStringLiteral("2023101"), first, QStringLiteral("男"), QStringLiteral("C31"));
  school.AddStudent(QStringLiteral("2023102"), second, QStringLiteral("女"), QStringLiteral("C31"));
  for (const char* code : {"2023101", "2023102"})
    school.AddYear(QString::fromUtf8(code), 2024, {170, 60, 4000, 7.5, 2.3, 10, 3.45, 10},
                   {100, 74, 76, 78, 76, 76, 76, 79.5, "及格"});
  EXPECT_EQ(UnshownCharacters(first + second), QString());
  EXPECT_EQ(UnshownCharacters(QStringLiteral("张") + none + QStringLiteral("三") + none), none);
  EXPECT_EQ(UnshownNameWarnings({first, QStringLiteral("张") + none}),
            QStringList{QStringLiteral("学生张%1的姓名中有字符无法显示").arg(none)});

  const QString report = school.file(QStringLiteral("report.pdf"));
  const QString card = school.file(QStringLiteral("card.pdf"));
  const TCardSelection both = TCardSelection::OfStudents({"2023101", "2023102"});
  ASSERT_EQ(
      WriteFamilyReportsPdf(report, LoadFamilyReports(school.db(), both, 2024, kReportSchool)), 2);
  ASSERT_EQ(WriteCardsPdf(card, LoadCards(school.db(), both, kReportSchool)), 2);
  for (const QString& pdf : {report, card}) {
    const TProcessResult fonts = RunProcess(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("HanaMin"))) << fonts.out.toStdString();
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("NotoSansCJK"))) << fonts.out.toStdString();
    for (const QString& line : fonts.out.split(QLatin1Char('\n')).mid(2)) {
      const QStringList columns =
          line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
      if (columns.size() >= 5) {
        EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes")) << line.toStdString();
      }
    }
    // Search and copy find the names whole, the extension B characters too.
    EXPECT_TRUE(PdfPageText(pdf, 1).contains(first)) << PdfPageText(pdf, 1).toStdString();
    EXPECT_TRUE(PdfPageText(pdf, 2).contains(second)) << PdfPageText(pdf, 2).toStdString();
  }
}

// Pages printed to a PDF file by a printer (the preview's print to file) get the rare
// characters' text layer afterwards.
TEST(RareCharacters, PrintedToAFileGetsTheTextLayerAfterwards) {
  TCardSchool school;
  const QString name = QStringLiteral("刘") + QString::fromUcs4(U"\U00020000");
  school.AddStudent(QStringLiteral("2023101"), name, QStringLiteral("男"), QStringLiteral("C31"));
  const QString pdf = school.file(QStringLiteral("printed.pdf"));
  {
    QPdfWriter writer(pdf);
    EXPECT_EQ(PaintCards(writer, LoadCards(school.db(), TCardSelection::OfStudents({"2023101"}),
                                           kReportSchool)),
              1);
  }
  EXPECT_FALSE(PdfPageText(pdf, 1).contains(name)) << "Qt's own text layer";
  AddSupplementaryTextToFile(pdf);
  EXPECT_TRUE(PdfPageText(pdf, 1).contains(name)) << PdfPageText(pdf, 1).toStdString();
  EXPECT_EQ(PdfPages(pdf), 1);
}

// The text layer is only ever added to: a file of another layout, or one without rare
// characters, comes back as it was.
TEST(RareCharacters, TextLayerLeavesOtherFilesAlone) {
  const QSet<char32_t> drawn{0x20000};
  const QStringList families = PageFont().families();
  for (const QByteArray& bytes :
       {QByteArray(), QByteArray("not a pdf"), QByteArray("%PDF-1.4\nstartxref\n99999\n%%EOF\n")})
    EXPECT_EQ(AddSupplementaryText(bytes, drawn, families), bytes);
  TCardSchool school;
  const QString pdf = school.file(QStringLiteral("plain.pdf"));
  ASSERT_EQ(WriteCardsPdf(pdf, LoadCards(school.db(), TCardSelection::OfGrade(33), kReportSchool)),
            3);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray plain = file.readAll();
  EXPECT_EQ(AddSupplementaryText(plain, drawn, families), plain);
}

}  // namespace
